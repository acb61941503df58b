#pragma once

#include <QDialog>
#include <QList>
#include <QSqlDatabase>
#include <QString>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;

namespace kestrova::ui {

class AutoUpdate;
class NotifyPage;
class SubscriptionGrid;
class SubscriptionModel;
class TickSlider;

/// The settings dialog "Настройки": auto-update on or off and its period, and the subscriptions.
/// Created once at start-up right after the main window, it lives until the program ends and is
/// only hidden when closed, so its controls keep their state.
///
/// Creation reads "AutoUpdate" from the settings file and switches the auto-update on or off as
/// it says. The period slider sets the auto-update's period as it moves; the check box follows the
/// auto-update's state and applies its own on OK. Subscriptions are written the moment they are
/// added or removed, and so is "Запускать при входе в систему" (the desktop's autostart entry); OK
/// concerns the auto-update settings only.
///
/// Window thread only. `autoUpdate` must outlive the dialog, and so must the connection named by
/// `db`: destroy the dialog before the main window, since its destruction performs OK.
class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Page
    {
        Update,        ///< "Обновление"
        Subscriptions, ///< "Разделы …"
        Notify         ///< "Уведомления": the command for new projects
    };

    /// `db` is the main window's connection; when it is not open the subscriptions stay closed
    /// and the category query's error is shown.
    SettingsDialog(AutoUpdate& autoUpdate, const QString& iniFileName, const QSqlDatabase& db,
                   QWidget* parent = nullptr);
    /// Performs OK once more; an error is shown, never thrown.
    ~SettingsDialog() override;

    /// The slider's position in minutes, 5..60.
    int period() const;

    /// OK: writes "Period" and "Active" and the command for new projects, applies a changed on/off state to
    /// the auto-update, closes the dialog when it is shown. Throws settings::SettingsError when the file
    /// can't be written; the rest is then not done and the dialog stays open.
    void applyAutoUpdate();

    /// Reads the subscriptions and their feeds' health anew, the focused one staying focused: after
    /// a run. Errors are logged; the grid then stays as it was.
    void refreshSubscriptions();
    /// Makes `page` the one in view, for the next time the dialog is shown.
    void showPage(Page page);

    QTabWidget* pages() const { return m_pages; }
    QCheckBox* autoUpdateCheck() const { return m_autoUpdateCheck; }
    QCheckBox* autostartCheck() const { return m_autostartCheck; }
    TickSlider* periodSlider() const { return m_periodSlider; }
    QComboBox* sectionCombo() const { return m_sectionCombo; }
    QComboBox* subsectionCombo() const { return m_subsectionCombo; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* removeButton() const { return m_removeButton; }
    QPushButton* okButton() const { return m_okButton; }
    SubscriptionGrid* subscriptionGrid() const { return m_subscriptionGrid; }
    SubscriptionModel* subscriptions() const { return m_subscriptions; }
    NotifyPage* notifyPage() const { return m_notifyPage; }

private slots:
    /// Lists "Весь раздел" and the subsections of the chosen section.
    void fillSubsections();
    /// Subscribes to the chosen pair unless it is subscribed already, then re-reads the grid.
    /// Does nothing when no section is chosen. Errors are shown.
    void addSubscription();
    /// Removes the subscription of `row` once the grid's question was answered "Да" (asked alike
    /// for "Удалить", the Delete key and the grid's menu), then re-reads the grid. Errors are
    /// shown.
    void removeSubscription(int row);
    /// Writes or removes the autostart entry as the check box says; on an error the box shows
    /// the entry as it is, and the error is shown.
    void applyAutostart(bool enabled);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUpdatePage(QWidget* page);
    /// The autostart check box as the entry is now (the user may have removed it meanwhile).
    void showAutostart();
    void buildSectionsPage(QWidget* page);
    void loadSettings();
    void fillSections();
    QSqlDatabase database() const;
    /// The connection for a statement; throws store::StoreError when it is not open.
    QSqlDatabase openDatabase() const;
    /// Removes a row of the grid; throws store::StoreError.
    void deleteRow(int row);
    /// Reads the subscriptions anew (when the connection is open), focusing the row with key
    /// `focusId`, else row `focusRow`; then updates "Удалить". Throws store::StoreError.
    void reloadSubscriptions(qint64 focusId, int focusRow);
    /// "Удалить" is enabled exactly when there are subscriptions.
    void updateRemoveButton();

    AutoUpdate& m_autoUpdate;
    QString m_iniFileName;
    QString m_connectionName;

    QTabWidget* m_pages = nullptr;
    QCheckBox* m_autoUpdateCheck = nullptr;
    TickSlider* m_periodSlider = nullptr;
    QCheckBox* m_autostartCheck = nullptr;
    QComboBox* m_sectionCombo = nullptr;
    QComboBox* m_subsectionCombo = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_okButton = nullptr;
    SubscriptionGrid* m_subscriptionGrid = nullptr;
    SubscriptionModel* m_subscriptions = nullptr;
    NotifyPage* m_notifyPage = nullptr;

    /// The cat number of each entry of the section list, by entry index.
    QList<qint32> m_sectionNumbers;
    /// The subcat number of each entry of the subsection list; entry 0, "Весь раздел", is 0.
    QList<qint32> m_subsectionNumbers;
};

} // namespace kestrova::ui
