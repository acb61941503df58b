#pragma once

#include "ui/widgets/Ribbon.h"

class QToolButton;

namespace kestrova::harvest {
class SharedState;
}

namespace kestrova::ui {

class FilterBar;
class RibbonGroup;

/// The main window's ribbon, left to right: "Обновление" (update now, the auto-update toggle,
/// mark all projects read),
/// "Фильтр" (the filter bar), "Инструменты" (the market's charts, settings, About, exit), and at the right
/// end the new-version notice, hidden until a newer release is known. Every button's hint is its caption. It
/// only builds and lays out; the window decides what the buttons do.
class MainRibbon : public Ribbon
{
    Q_OBJECT

public:
    /// `state` holds the saved filter that the filter bar edits; it outlives the ribbon.
    explicit MainRibbon(harvest::SharedState& state, QWidget* parent = nullptr);

    QToolButton* updateButton() const { return m_update; }
    QToolButton* autoUpdateButton() const { return m_autoUpdate; }
    QToolButton* markAllReadButton() const { return m_markAllRead; }
    QToolButton* marketButton() const { return m_market; }
    QToolButton* settingsButton() const { return m_settings; }
    QToolButton* aboutButton() const { return m_about; }
    QToolButton* exitButton() const { return m_exit; }
    FilterBar* filterBar() const { return m_filterBar; }
    RibbonGroup* filterGroup() const { return m_filterGroup; }
    /// The notice "Доступна новая версия программы" with its button "Подробнее...".
    QWidget* newVersionEntry() const { return m_newVersionEntry; }
    QToolButton* newVersionButton() const { return m_newVersionButton; }

private:
    void addNewVersionEntry();

    QToolButton* m_update = nullptr;
    QToolButton* m_autoUpdate = nullptr;
    QToolButton* m_markAllRead = nullptr;
    QToolButton* m_market = nullptr;
    QToolButton* m_settings = nullptr;
    QToolButton* m_about = nullptr;
    QToolButton* m_exit = nullptr;
    RibbonGroup* m_filterGroup = nullptr;
    FilterBar* m_filterBar = nullptr;
    QWidget* m_newVersionEntry = nullptr;
    QToolButton* m_newVersionButton = nullptr;
};

} // namespace kestrova::ui
