/*
 * Settings page for the command run on new projects. load reads it from the settings file; save
 * writes it only when the trimmed text differs from m_saved. "Проверить" runs the command once
 * through m_command on checkedProject. That project is the window's current one, read from the
 * named connection, or else an example on the exchange's host. The button stays disabled until
 * ProjectCommand's finished signal reaches showResult, which re-enables it, shows the outcome and
 * emits checked.
 */
#include "ui/settings/NotifyPage.h"

#include "base/Error.h"
#include "base/Logging.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QVBoxLayout>

namespace kestrova::ui {

using namespace Qt::StringLiterals;

namespace {

const QString kCommand = u"Команда для новых проектов"_s;
const QString kCommandHint =
    u"Выполняется через /bin/sh -c для каждого нового проекта, прошедшего фильтр. Проект передаётся "
    "только в переменных окружения: KESTROVA_TITLE, KESTROVA_LINK, KESTROVA_BUDGET, KESTROVA_CURRENCY, "
    "KESTROVA_CATEGORIES, KESTROVA_DATE, KESTROVA_DESCRIPTION. Пустое поле — ничего не выполняется."_s;
const QString kCheck = u"Проверить"_s;
const QString kChecking = u"Проверка…"_s;
const QString kNoCommand = u"Команда не задана"_s;
const QString kSucceeded = u"Команда выполнена"_s;
const QString kFailed = u"Команда не выполнена: %1"_s;
const QString kResultName = u"Результат проверки"_s;

const QString kExampleTitle = u"Пример проекта Kestrova"_s;
const QString kExampleDescription = u"Так команда получает новый проект."_s;
constexpr qint64 kExampleBudget = 1000;
const QString kExampleCurrency = u"руб"_s;

} // namespace

NotifyPage::NotifyPage(QString iniFileName, QString connectionName, QWidget* parent)
    : QWidget(parent)
    , m_iniFileName(std::move(iniFileName))
    , m_connectionName(std::move(connectionName))
{
    auto* caption = new QLabel(kCommand + u':', this);
    m_commandEdit = new QLineEdit(this);
    m_commandEdit->setObjectName(u"commandEdit"_s);
    m_commandEdit->setAccessibleName(kCommand);
    m_commandEdit->setClearButtonEnabled(true);
    caption->setBuddy(m_commandEdit);
    auto* hint = new QLabel(kCommandHint, this);
    hint->setWordWrap(true);
    m_checkButton = new QPushButton(kCheck, this);
    m_checkButton->setObjectName(u"checkCommandButton"_s);
    m_checkButton->setAccessibleName(kCheck);
    // Not auto-default, so pressing Enter while the button has focus in a dialog doesn't run the
    // command.
    m_checkButton->setAutoDefault(false);
    m_checkResult = new QLabel(this);
    m_checkResult->setObjectName(u"checkResult"_s);
    m_checkResult->setAccessibleName(kResultName);
    m_checkResult->setWordWrap(true);
    // Plain text, so failure text with markup characters shows as it is.
    m_checkResult->setTextFormat(Qt::PlainText);

    auto* checkRow = new QHBoxLayout;
    checkRow->addWidget(m_checkButton);
    checkRow->addWidget(m_checkResult, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_commandEdit);
    layout->addWidget(hint);
    layout->addLayout(checkRow);
    layout->addStretch(1);

    connect(m_checkButton, &QPushButton::clicked, this, &NotifyPage::check);
    connect(&m_command, &harvest::ProjectCommand::finished, this, &NotifyPage::showResult);
}

void NotifyPage::setCurrentProject(std::function<qint64()> currentProject)
{
    m_currentProject = std::move(currentProject);
}

void NotifyPage::load()
{
    // m_saved is set before the edit is filled, so save compares against what the file holds.
    m_saved = settings::read(settings::IniFile(m_iniFileName), settings::keys::kProjectCommand);
    m_commandEdit->setText(m_saved);
}

void NotifyPage::save()
{
    // Blanks around the command don't count as a change: " notify " against a saved "notify"
    // writes nothing.
    const QString command = m_commandEdit->text().trimmed();
    if (command == m_saved)
        return;
    settings::IniFile ini(m_iniFileName);
    settings::write(ini, settings::keys::kProjectCommand, command);
    m_saved = command;
}

store::ProjectRecord NotifyPage::exampleProject(const QString& host)
{
    store::ProjectRecord example;
    example.title = kExampleTitle;
    // The link is the path /projects/1 on the given host.
    example.link = u"https://"_s + host + u"/projects/1"_s;
    example.budget = kExampleBudget;
    example.currency = kExampleCurrency;
    example.date = QDateTime::currentDateTime();
    example.description = kExampleDescription;
    // The title doubles as the example's only category.
    example.categories = {kExampleTitle};
    return example;
}

store::ProjectRecord NotifyPage::checkedProject() const
{
    // No callback, or a key of 0 or less, goes straight to the example project.
    const qint64 current = m_currentProject ? m_currentProject() : 0;
    // Passing false doesn't open the connection; an unknown or closed one is not open and leads to
    // the example.
    const QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (current > 0 && db.isOpen()) {
        try {
            const QList<store::ProjectRecord> records = store::readProjectRecords(db, {current});
            // An empty result, such as a project no longer stored, falls through to the example.
            if (!records.isEmpty())
                return records.first();
        } catch (const Error& error) {
            qCWarning(log) << "current project not read for the check:" << error.message();
        }
    }
    try {
        return exampleProject(
            settings::read(settings::IniFile(m_iniFileName), settings::keys::kExchangeHost));
    } catch (const Error& error) {
        qCWarning(log) << "exchange host not read for the check:" << error.message();
        // The example falls back to the host key's default value when the settings file can't be
        // read.
        return exampleProject(settings::keys::kExchangeHost.defaultValue);
    }
}

void NotifyPage::check()
{
    const QString command = m_commandEdit->text().trimmed();
    // With an empty command nothing runs, and the button stays enabled.
    if (command.isEmpty()) {
        m_checkResult->setText(kNoCommand);
        return;
    }
    m_checkButton->setEnabled(false);
    m_checkResult->setText(kChecking);
    // Clears the detail tooltip left by an earlier failure.
    m_checkResult->setToolTip({});
    // The project is chosen now; the outcome comes back through ProjectCommand::finished to
    // showResult.
    m_command.run(command, checkedProject());
}

void NotifyPage::showResult(const harvest::CommandOutcome& outcome)
{
    m_checkButton->setEnabled(true);
    if (outcome.succeeded()) {
        m_checkResult->setText(kSucceeded);
    } else {
        QString text = kFailed.arg(outcome.text());
        // Unless the command never started, the last line of its detail is appended. With a detail
        // of "a\nb\nerr", "err" is added, and the whole detail goes to the tooltip.
        if (outcome.end != harvest::CommandOutcome::End::NotStarted && !outcome.detail.isEmpty())
            text += u'\n' + outcome.detail.split(u'\n').constLast();
        m_checkResult->setText(text);
        m_checkResult->setToolTip(outcome.detail);
    }
    // The accessible description follows the shown text, so a screen reader gives the same result.
    m_checkResult->setAccessibleDescription(m_checkResult->text());
    emit checked(outcome);
}

} // namespace kestrova::ui
