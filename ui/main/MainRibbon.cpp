#include "ui/main/MainRibbon.h"

#include "ui/main/FilterBar.h"
#include "ui/market/MarketIcon.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/RibbonGroup.h"
#include "ui/widgets/Skin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrova::ui {

namespace {

using namespace Qt::StringLiterals;

const QString kGroupUpdate = u"Обновление"_s;
const QString kGroupFilter = u"Фильтр"_s;
const QString kGroupTools = u"Инструменты"_s;
const QString kUpdateCaption = u"Обновить"_s;
const QString kAutoUpdateCaption = u"Автообновление"_s;
// Two lines, so the button stays as narrow as its neighbours; the hint on one.
const QString kMarkAllReadCaption = u"Отметить все\nкак прочитанные"_s;
const QString kMarkAllReadHint = u"Отметить все как прочитанные"_s;
const QString kSettingsCaption = u"Настройки"_s;
const QString kMarketCaption = u"Рынок"_s;
// Its caption and hint end with a line break.
const QString kAboutCaption = u"О программе\n"_s;
const QString kExitCaption = u"Выход"_s;
const QString kNewVersionNotice = u"Доступна новая версия программы"_s;
const QString kNewVersionButton = u"Подробнее..."_s;
const QString kNoticeWidestLine = u"Доступна новая"_s;
const QString kNewVersionHint = u"Подробнее"_s;
// Where the ribbon has no room, the tools collapse first, then the filter, then the updates.
constexpr int kToolsCollapse = 0;
constexpr int kFilterCollapse = 1;
constexpr int kUpdateCollapse = 2;

} // namespace

MainRibbon::MainRibbon(harvest::SharedState& state, QWidget* parent)
    : Ribbon(parent)
{
    RibbonGroup* update = addGroup(kGroupUpdate, 0, kUpdateCollapse);
    m_update = update->addLargeButton(u"updateButton"_s, kUpdateCaption, commandIcon(CommandIcon::Update));
    m_autoUpdate = update->addLargeButton(u"autoUpdateButton"_s, kAutoUpdateCaption,
                                          commandIcon(CommandIcon::AutoUpdate));
    m_autoUpdate->setCheckable(true);
    m_markAllRead = update->addLargeButton(u"markAllReadButton"_s, kMarkAllReadCaption,
                                           commandIcon(CommandIcon::MarkAllRead));
    m_markAllRead->setToolTip(kMarkAllReadHint);

    m_filterGroup = addGroup(kGroupFilter, 1, kFilterCollapse); // its fields widen first
    m_filterBar = new FilterBar(state);
    m_filterBar->setObjectName(u"filterBar"_s);
    m_filterGroup->addWidget(m_filterBar);

    // Small buttons in columns: the filter and the updates keep the room.
    RibbonGroup* tools = addGroup(kGroupTools, 0, kToolsCollapse);
    m_settings =
        tools->addSmallButton(u"settingsButton"_s, kSettingsCaption, commandIcon(CommandIcon::Settings));
    m_about = tools->addSmallButton(u"aboutButton"_s, kAboutCaption.trimmed(), commandIcon(CommandIcon::About));
    m_about->setToolTip(kAboutCaption);
    m_exit = tools->addSmallButton(u"exitButton"_s, kExitCaption, commandIcon(CommandIcon::Exit));
    m_market = tools->addSmallButton(u"marketButton"_s, kMarketCaption, marketIcon());

    addNewVersionEntry();
}

void MainRibbon::addNewVersionEntry()
{
    m_newVersionEntry = new QWidget;
    m_newVersionEntry->setObjectName(u"newVersionEntry"_s);
    auto* notice = new QWidget(m_newVersionEntry);
    auto* image = new QLabel(notice);
    image->setPixmap(commandIcon(CommandIcon::NewVersion).pixmap(32, 32));
    auto* text = new QLabel(kNewVersionNotice, notice);
    text->setObjectName(u"newVersionNotice"_s);
    text->setToolTip(kNewVersionNotice);
    text->setFont(uiFont(11, true));
    // Three short lines, so the notice leaves the groups their room.
    text->setWordWrap(true);
    text->setFixedWidth(QFontMetrics(text->font()).horizontalAdvance(kNoticeWidestLine) + scaled(4));
    auto* noticeLayout = new QHBoxLayout(notice);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeLayout->addWidget(image);
    noticeLayout->addWidget(text);
    m_newVersionButton = new QToolButton(m_newVersionEntry);
    m_newVersionButton->setObjectName(u"newVersionButton"_s);
    m_newVersionButton->setText(kNewVersionButton);
    m_newVersionButton->setToolTip(kNewVersionHint);
    m_newVersionButton->setAccessibleName(kNewVersionNotice);
    m_newVersionEntry->setAccessibleName(kNewVersionNotice);
    auto* entryLayout = new QVBoxLayout(m_newVersionEntry);
    entryLayout->setContentsMargins(6, 6, 6, 6);
    entryLayout->addWidget(notice);
    entryLayout->addWidget(m_newVersionButton, 0, Qt::AlignHCenter);
    entryLayout->addStretch(1);
    m_newVersionEntry->hide();
    // In a narrow window the notice gives way to its button (whose accessible name says it).
    addTrailingWidget(m_newVersionEntry, notice);
}

} // namespace kestrova::ui
