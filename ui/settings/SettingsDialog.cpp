/*
 * Builds and runs the settings dialog: three tabs over a bottom panel holding the OK button, laid
 * out at design coordinates passed through scaled(). The constructor builds the pages and wires
 * the period slider and the check box to the shared AutoUpdate in both directions. It then calls
 * loadSettings, which reads the ini file, the subscriptions and the section list, and finally
 * switches the auto-update on or off. Section and subsection combo entries map by index to
 * m_sectionNumbers and m_subsectionNumbers, which are always cleared and rebuilt together with
 * their combos. Every subscription change ends in reloadSubscriptions, and database work goes
 * through openDatabase, which throws when the named connection is not open.
 */
#include "ui/settings/SettingsDialog.h"

#include "base/Logging.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "store/StoreError.h"
#include "store/Subscriptions.h"
#include "ui/AutoUpdate.h"
#include "ui/ErrorReport.h"
#include "ui/settings/Autostart.h"
#include "ui/settings/NotifyPage.h"
#include "ui/settings/SubscriptionGrid.h"
#include "ui/settings/SubscriptionModel.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/Skin.h"
#include "ui/widgets/TickSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

#include <algorithm>

namespace kestrova::ui {

namespace {

// kSectionsPage ends in a space because loadSettings appends the exchange name to it to form the
// second tab's caption.
const QString kCaption = QStringLiteral("Настройки");
const QString kUpdatePage = QStringLiteral("Обновление");
const QString kSectionsPage = QStringLiteral("Разделы ");
const QString kNotifyPage = QStringLiteral("Уведомления");
const QString kOk = QStringLiteral("ОК");
const QString kAutoUpdate = QStringLiteral("Автоматическое обновление");
const QString kEvery = QStringLiteral("Обновлять каждые");
const QString kMinutes = QStringLiteral("минут");
const QString kAutostart = QStringLiteral("Запускать при входе в систему");
const QString kAutostartHint =
    QStringLiteral("Kestrova запустится в трее, не показывая окна, когда вы войдёте в систему");
const QString kSection = QStringLiteral("Раздел:");
const QString kSubsection = QStringLiteral("Подраздел:");
const QString kAdd = QStringLiteral("Добавить");
const QString kRemove = QStringLiteral("Удалить");
const QString kGridColumn = QStringLiteral("Выбранные разделы:");
const QString kWholeSection = QStringLiteral("Весь раздел");
const QString kNameSeparator = QStringLiteral(" • ");
const QString kNoConnection = QStringLiteral("Нет подключения к базе данных");

// Handed to the slider as its minimum, maximum and tick; loadSettings also clamps a stored period
// into the 5..60 range.
constexpr int kMinPeriod = 5;
constexpr int kMaxPeriod = 60;
constexpr int kPeriodTick = 5;
// Design client size before scaling; the bottom kPanelHeight of it holds the OK panel and the rest
// holds the tabs.
constexpr QSize kClientSize(554, 372);
constexpr int kPanelHeight = 40;

/// The design's place of a control, grown with the desktop's font.
QRect designRect(int left, int top, int width, int height)
{
    return {scaled(left), scaled(top), scaled(width), scaled(height)};
}

/// Places a label at its design left and top, sized to its text.
QLabel* label(const QString& text, int left, int top, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->adjustSize();
    result->move(scaled(left), scaled(top));
    return result;
}

/// Sets a control right of its caption at the design's place, or further right when the
/// caption is wider in the font at hand; its right edge stays where the design has it.
void placeBeside(QWidget* control, const QLabel* caption, const QRect& design)
{
    // Worked example at scale 1: a caption whose right edge is 90 gives max(83, 96) = 96, and the
    // design right is 83 + 329 - 1 = 411, so the width is 411 - 96 + 1 = 316 and the right edge
    // stays put.
    const int left = std::max(design.left(), caption->geometry().right() + scaled(6));
    control->setGeometry(left, design.top(), design.right() - left + 1, design.height());
}

} // namespace

SettingsDialog::SettingsDialog(AutoUpdate& autoUpdate, const QString& iniFileName, const QSqlDatabase& db,
                               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_autoUpdate(autoUpdate)
    , m_iniFileName(iniFileName)
    , m_connectionName(db.isValid() ? db.connectionName() : QString())
{
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(kCaption);
    const QSize size(scaled(kClientSize.width()), scaled(kClientSize.height()));
    setFixedSize(size);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    // The tabs fill the client area above the bottom panel.
    m_pages->setGeometry(0, 0, size.width(), size.height() - scaled(kPanelHeight));
    auto* updatePage = new QWidget;
    auto* sectionsPage = new QWidget;
    m_pages->addTab(updatePage, kUpdatePage);
    m_pages->addTab(sectionsPage, kSectionsPage);
    // Must run before the connects below, which use m_periodSlider and m_autoUpdateCheck created
    // here.
    buildUpdatePage(updatePage);
    buildSectionsPage(sectionsPage);
    // The notify page gets the same ini file and connection name; loadSettings calls its load()
    // and applyAutoUpdate calls its save().
    m_notifyPage = new NotifyPage(iniFileName, m_connectionName);
    m_notifyPage->setObjectName(QStringLiteral("notifyPage"));
    m_pages->addTab(m_notifyPage, kNotifyPage);

    auto* panel = new QWidget(this);
    panel->setGeometry(0, size.height() - scaled(kPanelHeight), size.width(), scaled(kPanelHeight));
    m_okButton = new QPushButton(dialogIcon(QStringLiteral("settings-ok")), kOk, panel);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(designRect(446, 3, 100, 30));
    m_okButton->setDefault(true);
    // When the settings write throws, accept() is never reached, so the dialog stays open and
    // guarded deals with the error.
    connect(m_okButton, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { applyAutoUpdate(); }); });

    setTabOrder(m_pages, m_okButton);
    // The slider is in force as it moves; the check box shows the auto-update as it is.
    connect(m_periodSlider, &TickSlider::valueChanged, &m_autoUpdate, &AutoUpdate::setPeriod);
    connect(&m_autoUpdate, &AutoUpdate::periodChanged, m_periodSlider, &TickSlider::setValue);
    connect(&m_autoUpdate, &AutoUpdate::switched, m_autoUpdateCheck, &QCheckBox::setChecked);
    // Called last, once every control and connection exists, so the stored period and state flow
    // through the wiring above.
    loadSettings();
}

// Hands the parent widget to guarded rather than this dialog, which is being destroyed; the dialog
// is hidden by now, so applyAutoUpdate writes the file without calling accept().
SettingsDialog::~SettingsDialog()
{
    // The settings reach the file once more when the program ends.
    guarded(parentWidget(), [this] { applyAutoUpdate(); });
}

void SettingsDialog::buildUpdatePage(QWidget* page)
{
    m_autoUpdateCheck = new QCheckBox(kAutoUpdate, page);
    m_autoUpdateCheck->setObjectName(QStringLiteral("autoUpdateCheck"));
    m_autoUpdateCheck->adjustSize();
    m_autoUpdateCheck->move(scaled(11), scaled(21));

    QLabel* every = label(kEvery, 11, 58, page);
    m_periodSlider = new TickSlider(kMinPeriod, kMaxPeriod, kPeriodTick, page);
    m_periodSlider->setObjectName(QStringLiteral("periodSlider"));
    // The caption may be wider in the font at hand than in the design; never overlap it.
    const int sliderLeft = std::max(scaled(121), every->geometry().right() + scaled(6));
    m_periodSlider->setGeometry(sliderLeft, scaled(43), scaled(200), scaled(53));
    QLabel* minutes = new QLabel(kMinutes, page);
    // The slider's inner control gets a spoken name joined from the two captions around it.
    m_periodSlider->slider()->setAccessibleName(kEvery.trimmed() + u' ' + kMinutes.trimmed());
    minutes->adjustSize();
    // The minutes caption follows the slider's right edge, so it moves along when the slider was
    // pushed right.
    minutes->move(m_periodSlider->geometry().right() + scaled(7), scaled(58));

    m_autostartCheck = new QCheckBox(kAutostart, page);
    m_autostartCheck->setObjectName(QStringLiteral("autostartCheck"));
    m_autostartCheck->setToolTip(kAutostartHint);
    m_autostartCheck->adjustSize();
    // Placed 18 pixels below whichever of the slider and its caption reaches lower.
    m_autostartCheck->move(11,
                           std::max(m_periodSlider->geometry().bottom(), every->geometry().bottom()) + 18);
    showAutostart();
    // clicked, unlike toggled, fires only on user action, so showAutostart's setChecked never
    // writes the entry back.
    connect(m_autostartCheck, &QCheckBox::clicked, this, &SettingsDialog::applyAutostart);

    setTabOrder(m_autoUpdateCheck, m_periodSlider);
    setTabOrder(m_periodSlider, m_autostartCheck);
}

void SettingsDialog::showAutostart()
{
    const QSignalBlocker blocker(m_autostartCheck);
    m_autostartCheck->setChecked(Autostart().isEnabled());
}

void SettingsDialog::applyAutostart(bool enabled)
{
    // guarded returns false when writing the entry failed; the box is then reset to the entry as
    // it really is.
    if (!guarded(this, [enabled] { Autostart().setEnabled(enabled); }))
        showAutostart();
}

void SettingsDialog::showEvent(QShowEvent* event)
{
    // Refreshed before every showing, not only at construction, because the dialog lives on hidden
    // between uses.
    showAutostart();
    QDialog::showEvent(event);
}

void SettingsDialog::showPage(Page page)
{
    // Indices follow the constructor's addTab order: Update 0, Subscriptions 1, Notify 2.
    m_pages->setCurrentIndex(page == Page::Update ? 0 : page == Page::Subscriptions ? 1 : 2);
}

void SettingsDialog::buildSectionsPage(QWidget* page)
{
    QLabel* section = label(kSection, 11, 13, page);
    m_sectionCombo = new QComboBox(page);
    m_sectionCombo->setObjectName(QStringLiteral("sectionCombo"));
    // The design box starts at 83 and is 329 wide, with the combo's own size-hint height;
    // placeBeside pushes the left edge past a wider caption.
    placeBeside(m_sectionCombo, section,
                QRect(scaled(83), scaled(12), scaled(329), m_sectionCombo->sizeHint().height()));
    section->setBuddy(m_sectionCombo);

    QLabel* subsection = label(kSubsection, 11, 40, page);
    m_subsectionCombo = new QComboBox(page);
    m_subsectionCombo->setObjectName(QStringLiteral("subsectionCombo"));
    placeBeside(m_subsectionCombo, subsection,
                QRect(scaled(83), scaled(39), scaled(329), m_subsectionCombo->sizeHint().height()));
    subsection->setBuddy(m_subsectionCombo);

    m_addButton = new QPushButton(dialogIcon(QStringLiteral("subscription-add")), kAdd, page);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_addButton->setIconSize(QSize(32, 32));
    m_addButton->setGeometry(designRect(424, 13, 106, 47));
    m_removeButton = new QPushButton(dialogIcon(QStringLiteral("subscription-remove")), kRemove, page);
    m_removeButton->setObjectName(QStringLiteral("removeButton"));
    m_removeButton->setIconSize(QSize(32, 32));
    m_removeButton->setGeometry(designRect(424, 66, 106, 47));
    // Stays disabled until updateRemoveButton finds rows in an open model.
    m_removeButton->setEnabled(false);

    // Owned by the dialog rather than the page; it stays closed until reloadSubscriptions opens
    // it.
    m_subscriptions = new SubscriptionModel(kGridColumn, this);
    m_subscriptionGrid = new SubscriptionGrid(page);
    m_subscriptionGrid->setObjectName(QStringLiteral("subscriptionGrid"));
    m_subscriptionGrid->setAccessibleName(QStringLiteral("Подписки"));
    m_subscriptionGrid->setModel(m_subscriptions);
    m_subscriptionGrid->setGeometry(designRect(11, 66, 401, 222));

    // loadSettings relies on this connection to fill the subsections for the first section.
    connect(m_sectionCombo, &QComboBox::currentIndexChanged, this, &SettingsDialog::fillSubsections);
    connect(m_addButton, &QPushButton::clicked, this, &SettingsDialog::addSubscription);
    // One rule for every way to delete: the grid asks first.
    connect(m_removeButton, &QPushButton::clicked, m_subscriptionGrid, &SubscriptionGrid::deleteFocusedRow);
    // The grid emits deleteConfirmed only after its question was answered yes, carrying the row it
    // asked about.
    connect(m_subscriptionGrid, &SubscriptionGrid::deleteConfirmed, this,
            &SettingsDialog::removeSubscription);

    setTabOrder(m_sectionCombo, m_subsectionCombo);
    setTabOrder(m_subsectionCombo, m_addButton);
    setTabOrder(m_addButton, m_removeButton);
    setTabOrder(m_removeButton, m_subscriptionGrid);
}

void SettingsDialog::loadSettings()
{
    // The auto-update settings and the toggle.
    const settings::IniFile ini(m_iniFileName);
    const settings::AutoUpdateSettings autoUpdate = settings::loadAutoUpdate(ini);
    // Out-of-range stored periods are clamped, so 90 becomes 60 and 2 becomes 5.
    m_periodSlider->setValue(std::clamp(autoUpdate.period, kMinPeriod, kMaxPeriod));
    // The period is handed to the auto-update directly, so this does not depend on the slider
    // signalling a change.
    m_autoUpdate.setPeriod(m_periodSlider->value());
    m_autoUpdateCheck->setChecked(autoUpdate.active);
    m_pages->setTabText(1, kSectionsPage + settings::loadExchangeName(ini));
    m_notifyPage->load();

    // The subscriptions, when the connection is open.
    if (database().isOpen())
        guarded(this, [this] { reloadSubscriptions(-1, 0); });

    // The section list, whose first entry fills the subsection list. A failure here is shown and
    // the timer is still set from the settings below, so the toggle and the timer agree.
    m_sectionCombo->clear();
    // Combos and number lists are cleared together, so index i of a combo always matches index i
    // of its list.
    m_subsectionCombo->clear();
    m_sectionNumbers.clear();
    m_subsectionNumbers.clear();
    guarded(this, [this] { fillSections(); });
    // Turns the -1 left by fillSections into a change to entry 0, which fires fillSubsections;
    // with no sections the combo stays at -1 and the subsection list stays empty.
    m_sectionCombo->setCurrentIndex(0);

    // Start or stop the countdown.
    m_autoUpdate.setOn(m_autoUpdateCheck->isChecked());
}

void SettingsDialog::fillSections()
{
    // Blocked while filling so the first addItem does not fire fillSubsections early, and the
    // reset to -1 below stays silent too.
    const QSignalBlocker blocker(m_sectionCombo);
    // Throws when the connection is closed; loadSettings' guarded then shows the error and the
    // lists stay empty.
    for (const store::Category& section : store::readSections(openDatabase())) {
        m_sectionNumbers.append(section.number);
        m_sectionCombo->addItem(section.name);
    }
    // Selecting the first entry below must be a change, so that it fills the subsections.
    m_sectionCombo->setCurrentIndex(-1);
}

int SettingsDialog::period() const
{
    return m_periodSlider->value();
}

void SettingsDialog::applyAutoUpdate()
{
    settings::IniFile ini(m_iniFileName);
    // Saving comes first: if it throws, neither the notify page, the auto-update nor accept() is
    // reached.
    settings::saveAutoUpdate(ini, {m_periodSlider->value(), m_autoUpdateCheck->isChecked()});
    m_notifyPage->save();

    const bool on = m_autoUpdateCheck->isChecked();
    // setOn is called only on a real change, so an unchanged state leaves the auto-update
    // untouched.
    if (on != m_autoUpdate.isOn())
        m_autoUpdate.setOn(on);
    // Only a shown dialog is accepted; the destructor runs this while the dialog is hidden.
    if (isVisible())
        accept();
}

void SettingsDialog::fillSubsections()
{
    // A read failure is shown and leaves the subsection list cleared.
    guarded(this, [this] {
        m_subsectionCombo->clear();
        m_subsectionNumbers.clear();
        const int index = m_sectionCombo->currentIndex();
        // No valid section, such as the -1 that fillSections leaves, gives an empty subsection
        // list.
        if (index < 0 || index >= m_sectionNumbers.size())
            return;
        const QList<store::Category> subsections =
            store::readSubsections(openDatabase(), m_sectionNumbers[index]);
        // Entry 0 is the whole section, stored as subsection number 0, ahead of the real
        // subsections.
        m_subsectionNumbers.append(0);
        m_subsectionCombo->addItem(kWholeSection);
        m_subsectionCombo->setCurrentIndex(0);
        for (const store::Category& subsection : subsections) {
            m_subsectionNumbers.append(subsection.number);
            m_subsectionCombo->addItem(subsection.name);
        }
    });
}

void SettingsDialog::addSubscription()
{
    const int sectionIndex = m_sectionCombo->currentIndex();
    const int subsectionIndex = m_subsectionCombo->currentIndex();
    // Both combos must point at entries that have numbers; otherwise nothing is added.
    if (sectionIndex < 0 || sectionIndex >= m_sectionNumbers.size() || subsectionIndex < 0 ||
        subsectionIndex >= m_subsectionNumbers.size())
        return;

    qint64 added = -1;
    QString error;
    try {
        // The stored name joins both captions, for example a section's name, the separator, then
        // "Весь раздел".
        const QString name =
            m_sectionCombo->currentText() + kNameSeparator + m_subsectionCombo->currentText();
        // An empty result becomes -1, and reloadSubscriptions then keeps focus on the currently
        // focused row instead of seeking a new key.
        added = store::addSubscription(openDatabase(), m_sectionNumbers[sectionIndex],
                                       m_subsectionNumbers[subsectionIndex], name)
                    .value_or(-1);
    } catch (...) {
        // The error is kept rather than shown at once, so the grid is reloaded first.
        error = currentErrorText();
    }
    // The grid shows the table as it now is, whatever happened above.
    guarded(this, [&] { reloadSubscriptions(added, m_subscriptionGrid->focusedRow()); });
    // Shown only after the reload, over a grid that matches the table.
    if (!error.isEmpty())
        showError(this, error);
}

void SettingsDialog::removeSubscription(int row)
{
    QString error;
    try {
        deleteRow(row);
    } catch (...) {
        error = currentErrorText();
    }
    // The grid shows the table as it now is, whatever happened above.
    guarded(this, [&] { reloadSubscriptions(-1, row); });
    if (!error.isEmpty())
        showError(this, error);
}

void SettingsDialog::refreshSubscriptions()
{
    // With no open connection the grid is left as it is.
    if (!database().isOpen())
        return;
    const int row = m_subscriptionGrid->focusedRow();
    try {
        // The focused row's key is sought first, so the same subscription stays focused even when
        // rows shift; with no rows both key and row are -1.
        reloadSubscriptions(m_subscriptions->idAt(row), row);
    } catch (const store::StoreError& error) {
        qCWarning(log) << "subscriptions not read:" << error.message();
    }
}

void SettingsDialog::deleteRow(int row)
{
    const qint64 id = m_subscriptions->idAt(row);
    // A row outside the model has key -1 and deletes nothing.
    if (id >= 0)
        store::removeSubscription(openDatabase(), id);
}

void SettingsDialog::reloadSubscriptions(qint64 focusId, int focusRow)
{
    const QSqlDatabase db = database();
    // Closed first, so the grid is empty rather than stale when reading fails.
    m_subscriptions->close();
    if (db.isOpen()) {
        try {
            const settings::IniFile ini(m_iniFileName);
            // The model's tooltips take the failure details remembered in the settings file, so
            // they are set before open() reads.
            m_subscriptions->setFailures(
                FailureMemory::fromText(settings::read(ini, settings::keys::kToldFailures)));
            m_subscriptions->open(db);
        } catch (...) {
            // Updated before rethrowing, so the button is disabled over the emptied grid.
            updateRemoveButton();
            throw;
        }
        const int row = m_subscriptions->rowOf(focusId);
        // Example: the key is not found, focusRow is 5 and there are three rows, so clamp(5, 0, 2)
        // focuses row 2.
        if (m_subscriptions->rowCount() > 0)
            m_subscriptionGrid->setCurrentRow(
                std::clamp(row >= 0 ? row : focusRow, 0, m_subscriptions->rowCount() - 1));
    }
    updateRemoveButton();
}

void SettingsDialog::updateRemoveButton()
{
    m_removeButton->setEnabled(m_subscriptions->isOpen() && m_subscriptions->rowCount() > 0);
}

QSqlDatabase SettingsDialog::database() const
{
    // The false argument looks the connection up without opening it; an empty name yields a
    // default QSqlDatabase, which is never open.
    return m_connectionName.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_connectionName, false);
}

QSqlDatabase SettingsDialog::openDatabase() const
{
    QSqlDatabase db = database();
    if (!db.isOpen())
        throw store::StoreError(kNoConnection);
    return db;
}

} // namespace kestrova::ui
