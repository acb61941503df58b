#pragma once

#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace kestrova::harvest {
class SharedState;
}

namespace kestrova::ui {

class AutoUpdateControls;
class SubscriptionGrid;
class SubscriptionModel;
class TickSlider;

/// The settings dialog "Настройки": auto-update on or off and its period, and the subscriptions
/// (table setCat). Created once at start-up right after the main window, it lives until the
/// program ends and is only hidden when closed, so its controls keep their state.
///
/// Creation reads "AutoUpdate" from the settings file and sets the main window's toggle, timer
/// and LastUpdateTime from it. The period slider stays the one place the countdown reads the period
/// from (period(), on every tick). Subscriptions are written the moment they are added or removed;
/// OK concerns the auto-update settings only.
///
/// Window thread only. `controls` and `state` must outlive the dialog, and so must the connection
/// named by `db`: destroy the dialog before the main window, since its destruction performs OK.
class TfSettings : public QDialog
{
    Q_OBJECT

public:
    /// Performs FormCreate. `db` is the main window's connection; when it is not open the
    /// subscriptions stay closed and the category query's error is shown.
    TfSettings(AutoUpdateControls& controls, harvest::SharedState& state, const QString& iniFileName,
               const QSqlDatabase& db, QWidget* parent = nullptr);
    /// FormDestroy: performs OK; an error is shown, never thrown.
    ~TfSettings() override;

    /// The slider's position in minutes, 5..60.
    int period() const;

    /// OK: writes "Period" and "Active", applies a changed on/off state to the main window, closes
    /// the dialog when it is shown. Throws settings::SettingsError when the file can't be written;
    /// the rest is then not done and the dialog stays open.
    void btnOkClick();

    /// The category list's selection changed: lists "Весь раздел" and the category's subcategories.
    void cxComboBox1PropertiesChange();
    /// "Добавить": subscribes to the chosen pair unless it is subscribed already, then re-reads the
    /// grid. Does nothing when no category is chosen. Errors are shown.
    void cxButton1Click();
    /// "Удалить": removes the focused subscription; errors are dropped.
    void cxButton2Click();
    /// "Удалить" is enabled exactly when there are subscriptions.
    void tSetCatAfterOpen();

    QTabWidget* cxPageControl1 = nullptr;
    QWidget* cxTabSheet1 = nullptr;
    QWidget* cxTabSheet2 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* btnOk = nullptr;

    QCheckBox* cxAutoUpdate = nullptr;
    QLabel* cxLabel1 = nullptr;
    TickSlider* cxUpdateMinutes = nullptr;
    QLabel* cxLabel4 = nullptr;

    QLabel* cxLabel2 = nullptr;
    QComboBox* cxComboBox1 = nullptr;
    QLabel* cxLabel3 = nullptr;
    QComboBox* cxComboBox2 = nullptr;
    QPushButton* cxButton1 = nullptr;
    QPushButton* cxButton2 = nullptr;
    SubscriptionGrid* cxGrid1 = nullptr;
    SubscriptionModel* tSetCat = nullptr;

    /// The cat number of each entry of the category list, by entry index.
    QList<qint32> CatIds;
    /// The subcat number of each entry of the subcategory list; entry 0, "Весь раздел", is 0.
    QList<qint32> SubcatIds;

private:
    void buildUpdatePage();
    void buildSectionsPage();
    void FormCreate();
    void fillCategories();
    QSqlDatabase database() const;
    /// The connection for a statement; throws store::StoreError when it is not open.
    QSqlDatabase openDatabase() const;
    /// Removes a row of the grid; throws store::StoreError.
    void deleteRow(int row);
    /// Closes and re-opens tSetCat (when the connection is open), focusing the row with key
    /// `focusId`, else row `focusRow`; then tSetCatAfterOpen. Throws store::StoreError.
    void reopenSetCat(qint64 focusId, int focusRow);

    AutoUpdateControls& m_controls;
    harvest::SharedState& m_state;
    QString m_iniFileName;
    QString m_connectionName;
};

} // namespace kestrova::ui
