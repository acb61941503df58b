/*
 * Builds the settings dialog by hand at fixed positions and runs its logic. One tab holds the
 * auto-update switch and period; the other picks a category and subcategory and adds or removes
 * subscriptions in the grid. The constructor builds both pages. FormCreate then loads the settings
 * file, passes the on/off state to the main window's controls and fills the category list. Every
 * database step looks the connection up by name through database() or openDatabase() instead of
 * holding a handle. Adding or removing writes at once and re-reads the whole grid with
 * reopenSetCat; OK writes the auto-update settings and syncs the main window only when the state
 * changed.
 */
#include "ui/settings/uSettings.h"

#include "harvest/SharedState.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "store/Query.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "ui/ErrorReport.h"
#include "ui/main/AutoUpdateControls.h"
#include "ui/main/Skin.h"
#include "ui/settings/SubscriptionGrid.h"
#include "ui/settings/SubscriptionModel.h"
#include "ui/settings/TickSlider.h"
#include "ui/version/DialogIcons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QTabWidget>

#include <algorithm>

namespace kestrova::ui {

namespace {

// kSectionsPage ends in a space because FormCreate appends the exchange name to it.
const QString kCaption = QStringLiteral("Настройки");
const QString kUpdatePage = QStringLiteral("Обновление");
const QString kSectionsPage = QStringLiteral("Разделы ");
const QString kOk = QStringLiteral("ОК");
const QString kAutoUpdate = QStringLiteral("Автоматическое обновление");
const QString kEvery = QStringLiteral("Обновлять каждые");
const QString kMinutes = QStringLiteral("минут");
const QString kSection = QStringLiteral("Раздел:");
const QString kSubsection = QStringLiteral("Подраздел:");
const QString kAdd = QStringLiteral("Добавить");
const QString kRemove = QStringLiteral("Удалить");
const QString kGridColumn = QStringLiteral("Выбранные разделы:");
const QString kWholeSection = QStringLiteral("Весь раздел");
const QString kNameSeparator = QStringLiteral(" • ");
const QString kAutoUpdateOff = QStringLiteral("Автообновление: отключено");
const QString kNoConnection = QStringLiteral("Нет подключения к базе данных");

// The slider's range and tick spacing; FormCreate clamps the stored period into this range.
constexpr int kMinPeriod = 5;
constexpr int kMaxPeriod = 60;
constexpr int kPeriodTick = 5;
// The OK panel takes the bottom kPanelHeight pixels; the tabs take the rest, 372 - 40 = 332.
constexpr QSize kClientSize(554, 372);
constexpr int kPanelHeight = 40;
constexpr int kFontPixels = 11;

/// Places a label at its left and top, sized to its text.
QLabel* label(const QString& text, int left, int top, QWidget* parent)
{
    // adjustSize comes first so that the label's width fits its text in the dialog's font.
    auto* result = new QLabel(text, parent);
    result->adjustSize();
    result->move(left, top);
    return result;
}

} // namespace

TfSettings::TfSettings(AutoUpdateControls& controls, harvest::SharedState& state, const QString& iniFileName,
                       const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_controls(controls)
    , m_state(state)
    , m_iniFileName(iniFileName)
    , m_connectionName(db.isValid() ? db.connectionName() : QString())
{
    setFont(tahoma(kFontPixels));
    setWindowTitle(kCaption);
    setFixedSize(kClientSize);

    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setGeometry(0, 0, kClientSize.width(), kClientSize.height() - kPanelHeight);
    cxTabSheet1 = new QWidget;
    cxTabSheet2 = new QWidget;
    cxPageControl1->addTab(cxTabSheet1, kUpdatePage);
    cxPageControl1->addTab(cxTabSheet2, kSectionsPage);
    buildUpdatePage();
    buildSectionsPage();

    Panel1 = new QWidget(this);
    Panel1->setGeometry(0, kClientSize.height() - kPanelHeight, kClientSize.width(), kPanelHeight);
    btnOk = new QPushButton(dialogIcon(QStringLiteral("settings-ok")), kOk, Panel1);
    btnOk->setGeometry(446, 3, 100, 30);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { guarded(this, [this] { btnOkClick(); }); });

    setTabOrder(cxPageControl1, btnOk);
    // FormCreate needs every control built above, since it sets the slider, check box, combo boxes
    // and grid.
    FormCreate();
}

// btnOkClick accepts only a visible dialog, so here it only writes the file and syncs the main
// window.
TfSettings::~TfSettings()
{
    // FormDestroy: the settings reach the file once more when the program ends.
    guarded(parentWidget(), [this] { btnOkClick(); });
}

void TfSettings::buildUpdatePage()
{
    cxAutoUpdate = new QCheckBox(kAutoUpdate, cxTabSheet1);
    cxAutoUpdate->adjustSize();
    cxAutoUpdate->move(11, 21);

    cxLabel1 = label(kEvery, 11, 58, cxTabSheet1);
    cxUpdateMinutes = new TickSlider(kMinPeriod, kMaxPeriod, kPeriodTick, cxTabSheet1);
    // The caption may be wider in the fallback font than in the one asked for; never overlap it.
    const int sliderLeft = std::max(121, cxLabel1->geometry().right() + 6);
    cxUpdateMinutes->setGeometry(sliderLeft, 43, 200, 53);
    // Placed from the slider's right edge, so it moves along when a wide caption pushes the slider
    // right.
    cxLabel4 = label(kMinutes, cxUpdateMinutes->geometry().right() + 7, 58, cxTabSheet1);

    setTabOrder(cxAutoUpdate, cxUpdateMinutes);
}

void TfSettings::buildSectionsPage()
{
    cxLabel2 = label(kSection, 11, 13, cxTabSheet2);
    cxComboBox1 = new QComboBox(cxTabSheet2);
    cxComboBox1->setGeometry(83, 12, 329, cxComboBox1->sizeHint().height());
    cxLabel2->setBuddy(cxComboBox1);

    cxLabel3 = label(kSubsection, 11, 40, cxTabSheet2);
    cxComboBox2 = new QComboBox(cxTabSheet2);
    cxComboBox2->setGeometry(83, 39, 329, cxComboBox2->sizeHint().height());
    cxLabel3->setBuddy(cxComboBox2);

    cxButton1 = new QPushButton(dialogIcon(QStringLiteral("subscription-add")), kAdd, cxTabSheet2);
    cxButton1->setIconSize(QSize(32, 32));
    cxButton1->setGeometry(424, 13, 106, 47);
    cxButton1->setAutoDefault(false);
    cxButton2 = new QPushButton(dialogIcon(QStringLiteral("subscription-remove")), kRemove, cxTabSheet2);
    cxButton2->setIconSize(QSize(32, 32));
    cxButton2->setGeometry(424, 66, 106, 47);
    cxButton2->setAutoDefault(false);
    // Stays disabled until reopenSetCat finds rows; tSetCatAfterOpen decides its state.
    cxButton2->setEnabled(false);

    // Owned by the dialog and kept across every reopen; only its contents are replaced.
    tSetCat = new SubscriptionModel(kGridColumn, this);
    cxGrid1 = new SubscriptionGrid(cxTabSheet2);
    cxGrid1->setModel(tSetCat);
    cxGrid1->setGeometry(11, 66, 401, 222);

    connect(cxComboBox1, &QComboBox::currentIndexChanged, this, &TfSettings::cxComboBox1PropertiesChange);
    connect(cxButton1, &QPushButton::clicked, this, &TfSettings::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TfSettings::cxButton2Click);
    // The grid's own delete command reports its errors, unlike "Удалить".
    connect(cxGrid1, &SubscriptionGrid::deleteConfirmed, this, [this](int row) {
        QString error;
        try {
            deleteRow(row);
        } catch (...) {
            error = currentErrorText();
        }
        // The grid is re-read even when the delete failed, so it shows the table as it is; row
        // keeps the focus near the removed row, and reopenSetCat clamps it.
        guarded(this, [&] { reopenSetCat(-1, row); });
        // The delete's error is shown only after the grid has been re-read.
        if (!error.isEmpty())
            showError(this, error);
    });

    setTabOrder(cxComboBox1, cxComboBox2);
    setTabOrder(cxComboBox2, cxButton1);
    setTabOrder(cxButton1, cxButton2);
    setTabOrder(cxButton2, cxGrid1);
}

void TfSettings::FormCreate()
{
    // 1. The auto-update settings and the toggle.
    const settings::IniFile ini(m_iniFileName);
    const settings::AutoUpdateSettings autoUpdate = settings::loadAutoUpdate(ini);
    // A period in the file outside 5..60 is pulled into range; for example, 90 becomes 60 and 3
    // becomes 5.
    cxUpdateMinutes->setValue(std::clamp(autoUpdate.period, kMinPeriod, kMaxPeriod));
    cxAutoUpdate->setChecked(autoUpdate.active);
    // The main window's toggle follows the check box, and btnOkClick later compares the two to
    // detect a change.
    m_controls.setAutoUpdateToggleDown(cxAutoUpdate->isChecked());
    cxPageControl1->setTabText(1, kSectionsPage + settings::loadExchangeName(ini));

    // 2. The subscriptions, when the connection is open.
    if (database().isOpen())
        guarded(this, [this] { reopenSetCat(-1, 0); });

    // 3.-5. The category list, whose first entry fills the subcategory list. A failure here is
    // shown and the timer is still set from the settings below, so the toggle and the timer agree.
    cxComboBox1->clear();
    // The lists and their key tables are emptied together, so entry i of each list keeps matching
    // CatIds[i] and SubcatIds[i].
    cxComboBox2->clear();
    CatIds.clear();
    SubcatIds.clear();
    guarded(this, [this] { fillCategories(); });
    // fillCategories left the index at -1 with signals blocked, so this is a real change and fires
    // cxComboBox1PropertiesChange, which fills the subcategories.
    cxComboBox1->setCurrentIndex(0);

    // 6. Start or stop the countdown.
    m_controls.setAutoUpdateTimerEnabled(cxAutoUpdate->isChecked());
    // When on, the countdown starts from now; when off, the status text says so.
    if (cxAutoUpdate->isChecked())
        m_state.setLastUpdateTime(QDateTime::currentDateTime());
    else
        m_controls.setStatusText(kAutoUpdateOff);
}

void TfSettings::fillCategories()
{
    // Adding the first item would make it current and fire the subcategory query once per fill;
    // the blocker stops that.
    const QSignalBlocker blocker(cxComboBox1);
    // Column 0 is the key kept in CatIds and column 1 the text listed, so list entry i maps to
    // CatIds[i].
    QSqlQuery query = store::exec(openDatabase(), store::sql::kSelectSections);
    while (query.next()) {
        CatIds.append(query.value(0).toInt());
        cxComboBox1->addItem(query.value(1).toString());
    }
    // Selecting the first entry below must be a change, so that it fills the subcategories.
    cxComboBox1->setCurrentIndex(-1);
}

int TfSettings::period() const
{
    // Reads the slider live, so a moved slider counts even before OK.
    return cxUpdateMinutes->value();
}

void TfSettings::btnOkClick()
{
    settings::IniFile ini(m_iniFileName);
    // Written first: if this throws, nothing below runs and the main window keeps its state.
    settings::saveAutoUpdate(ini, {cxUpdateMinutes->value(), cxAutoUpdate->isChecked()});

    const bool on = cxAutoUpdate->isChecked();
    // Only a change of on/off touches the main window, so an OK that changes just the period does
    // not restart a running countdown.
    if (on != m_controls.autoUpdateToggleDown()) {
        m_controls.setAutoUpdateTimerEnabled(on);
        if (on)
            m_state.setLastUpdateTime(QDateTime::currentDateTime());
        else
            m_controls.setStatusText(kAutoUpdateOff);
        m_controls.setAutoUpdateToggleDown(on);
    }
    if (isVisible())
        accept();
}

void TfSettings::cxComboBox1PropertiesChange()
{
    guarded(this, [this] {
        // Both are emptied first, so a bad index or a failing query leaves an empty subcategory
        // list rather than a stale one.
        cxComboBox2->clear();
        SubcatIds.clear();
        const int index = cxComboBox1->currentIndex();
        // -1 comes from clear() and from fillCategories' reset.
        if (index < 0 || index >= CatIds.size())
            return;
        QSqlQuery query = store::prepare(openDatabase(), store::sql::kSelectSubsections);
        query.bindValue(QStringLiteral(":cat"), CatIds[index]);
        store::exec(query);
        // Entry 0 is always the whole section, with subcat 0, so the list has an entry even when
        // the query returns no rows.
        SubcatIds.append(0);
        cxComboBox2->addItem(kWholeSection);
        cxComboBox2->setCurrentIndex(0);
        while (query.next()) {
            SubcatIds.append(query.value(0).toInt());
            cxComboBox2->addItem(query.value(1).toString());
        }
    });
}

void TfSettings::cxButton1Click()
{
    const int catIndex = cxComboBox1->currentIndex();
    const int subcatIndex = cxComboBox2->currentIndex();
    // Both lists need a valid selection; when the connection is closed CatIds is empty, and the
    // click does nothing.
    if (catIndex < 0 || catIndex >= CatIds.size() || subcatIndex < 0 || subcatIndex >= SubcatIds.size())
        return;
    // subcat 0 stands for the whole category.
    const qint32 subcat = SubcatIds[subcatIndex];
    const qint32 cat = CatIds[catIndex];

    qint64 added = -1;
    QString error;
    try {
        const QSqlDatabase db = openDatabase();
        QSqlQuery existing = store::prepare(db, store::sql::kSelectSubscription);
        existing.bindValue(QStringLiteral(":subcat"), subcat);
        existing.bindValue(QStringLiteral(":cat"), cat);
        store::exec(existing);
        // The two numbers decide: a whole category and some of its subcategories may stand side by side.
        if (!existing.next()) {
            QSqlQuery insert = store::prepare(db, store::sql::kInsertSubscription);
            insert.bindValue(QStringLiteral(":subcat"), subcat);
            insert.bindValue(QStringLiteral(":cat"), cat);
            // The stored name joins both captions, for example "A • " followed by the
            // subcategory's caption.
            insert.bindValue(QStringLiteral(":name"), QString(cxComboBox1->currentText() + kNameSeparator +
                                                              cxComboBox2->currentText()));
            store::exec(insert);
            // The new key lets reopenSetCat focus the added row; it stays -1 when the pair existed
            // or the insert failed, and then the focused row is kept.
            added = insert.lastInsertId().toLongLong();
        }
    } catch (...) {
        error = currentErrorText();
    }
    // The grid shows the table as it now is, whatever happened above.
    guarded(this, [&] { reopenSetCat(added, cxGrid1->focusedRow()); });
    if (!error.isEmpty())
        showError(this, error);
}

void TfSettings::cxButton2Click()
{
    // Read before the reload, so the focus stays at the same position after the row is gone.
    const int row = cxGrid1->focusedRow();
    try {
        deleteRow(row);
    } catch (...) {
        // Dropped, as the removal always has been.
    }
    try {
        reopenSetCat(-1, row);
    } catch (...) {
    }
}

void TfSettings::deleteRow(int row)
{
    // idAt gives -1 for a row outside the model's rows, and then nothing is deleted.
    const qint64 id = tSetCat->idAt(row);
    if (id < 0)
        return;
    QSqlQuery remove = store::prepare(openDatabase(), store::sql::kDeleteSubscription);
    remove.bindValue(QStringLiteral(":id"), id);
    store::exec(remove);
}

void TfSettings::reopenSetCat(qint64 focusId, int focusRow)
{
    // Read once. close always runs, so with a closed connection the grid ends empty and "Удалить"
    // disabled.
    const QSqlDatabase db = database();
    tSetCat->close();
    if (db.isOpen()) {
        try {
            tSetCat->open(db);
        } catch (...) {
            tSetCatAfterOpen();
            throw;
        }
        // The row with the given key wins; otherwise the old position is used, clamped, so
        // deleting the last of 5 rows moves focusRow 4 to 3.
        const int row = tSetCat->rowOf(focusId);
        if (tSetCat->rowCount() > 0)
            cxGrid1->setCurrentRow(std::clamp(row >= 0 ? row : focusRow, 0, tSetCat->rowCount() - 1));
    }
    tSetCatAfterOpen();
}

void TfSettings::tSetCatAfterOpen()
{
    cxButton2->setEnabled(tSetCat->isOpen() && tSetCat->rowCount() > 0);
}

QSqlDatabase TfSettings::database() const
{
    // Looked up by name without opening it, so a connection that was closed or removed shows up
    // here as not open.
    return m_connectionName.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_connectionName, false);
}

QSqlDatabase TfSettings::openDatabase() const
{
    QSqlDatabase db = database();
    // Every statement goes through here, so a closed connection becomes a StoreError with a
    // readable message rather than a failing query.
    if (!db.isOpen())
        throw store::StoreError(kNoConnection);
    return db;
}

} // namespace kestrova::ui
