#pragma once

#include "harvest/CommandOutcome.h"
#include "harvest/ProjectCommand.h"
#include "store/ProjectRecord.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrova::ui {

/// The settings page "Уведомления": the command run for every new project, and "Проверить",
/// which runs it once on the window's current project (or on an example one) and shows how it
/// ended. The command is written to the settings file on OK (save()). Window thread only.
class NotifyPage : public QWidget
{
    Q_OBJECT

public:
    /// `connectionName` names the window's connection (may be empty or closed: the check then
    /// uses the example project).
    NotifyPage(QString iniFileName, QString connectionName, QWidget* parent = nullptr);

    /// Where "Проверить" learns the window's current project (a key; 0 or less: none).
    void setCurrentProject(std::function<qint64()> currentProject);
    /// The command as the settings file has it. Throws settings::SettingsError.
    void load();
    /// Writes the command when it was changed. Throws settings::SettingsError.
    void save();

    /// The project "Проверить" runs the command on when the window shows none; its link is on
    /// the exchange's host `host`.
    static store::ProjectRecord exampleProject(const QString& host);

    QLineEdit* commandEdit() const { return m_commandEdit; }
    QPushButton* checkButton() const { return m_checkButton; }
    QLabel* checkResult() const { return m_checkResult; }

signals:
    /// A check has ended; its result is shown.
    void checked(const kestrova::harvest::CommandOutcome& outcome);

private:
    void check();
    void showResult(const harvest::CommandOutcome& outcome);
    /// The window's current project, or the example one.
    store::ProjectRecord checkedProject() const;

    QString m_iniFileName;
    QString m_connectionName;
    QString m_saved; ///< the command as last read or written
    std::function<qint64()> m_currentProject;
    harvest::ProjectCommand m_command;
    QLineEdit* m_commandEdit = nullptr;
    QPushButton* m_checkButton = nullptr;
    QLabel* m_checkResult = nullptr;
};

} // namespace kestrova::ui
