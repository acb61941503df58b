/*
 * Tests the new-version and about dialogs with QtTest, one private slot per case, and data tables
 * supply the rows where a case repeats. initTestCase points the desktop's URL handlers for six
 * schemes at the UrlCatcher member, so each address a dialog opens through QDesktopServices is
 * appended to its list instead of reaching a browser. init empties that list before every test
 * function, and cleanupTestCase removes the handlers again. The tests reach widgets through the
 * dialogs' accessors, and labelWithText finds the captions that have no accessor.
 */
#include "settings/Settings.h"
#include "ui/version/AboutDialog.h"
#include "ui/version/MakerContacts.h"
#include "ui/version/NewVersionDialog.h"
#include "ui/widgets/Skin.h"

#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>

using namespace kestrova;
using namespace Qt::StringLiterals;

/// Takes the addresses that the dialogs hand to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    // Addresses in the order they arrived; tests index it, so [0] is the first open of a test.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by the name "open" given in setUrlHandler, so it must stay a
    // slot with this name and a QUrl argument.
    void open(const QUrl& url) { opened << url; }
};

class TestVersionDialogs : public QObject
{
    Q_OBJECT

private:
    UrlCatcher m_urls;
    // file, ftp and smb are caught too, so a dialog that opened a non-web address would be counted
    // instead of reaching the desktop; downloadOpensOnlyWebAddresses expects zero for those rows.
    const QStringList m_schemes{u"http"_s, u"https"_s, u"mailto"_s, u"file"_s, u"ftp"_s, u"smb"_s};

    /// The label of `root` that shows `text`, or null.
    static const QLabel* labelWithText(const QWidget* root, const QString& text)
    {
        // findChildren searches all descendants, and the loop returns the first exact match, so of
        // two labels with the same text only one is checked.
        const auto labels = root->findChildren<QLabel*>();
        for (const QLabel* label : labels)
            if (label->text() == text)
                return label;
        return nullptr;
    }

    // One entry per QTextBlock of the memo's document; an empty document still has one block, so
    // empty notes give a list holding one empty string, as two of the rows expect.
    static QStringList memoLines(const QPlainTextEdit* memo)
    {
        QStringList lines;
        for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next())
            lines << block.text();
        return lines;
    }

private slots:
    void initTestCase()
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, &m_urls, "open");
    }
    void cleanupTestCase()
    {
        for (const QString& scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Runs before every test function and every data row, so the counts in the checks cover only
    // the current row.
    void init() { m_urls.opened.clear(); }

    void newVersionShowsTheNotice_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("lines");

        // Text with CRLF endings must show as exactly these two lines, with no trailing "\r" and
        // no extra empty line.
        QTest::newRow("two lines") << u"1.4.0"_s << u"Новый фильтр\r\nИсправлены ошибки"_s
                                   << u"https://kestrova.example/kestrova-1.4.0.tar.gz"_s
                                   << QStringList({u"Новый фильтр"_s, u"Исправлены ошибки"_s});
        // With no version, the header is just the padded prefix "            Kestrova v." and the
        // memo holds one empty line.
        QTest::newRow("empty version") << QString() << QString() << QString() << QStringList{QString()};
        QTest::newRow("the defaults") << u"1.3.2"_s << QString() << QString() << QStringList{QString()};
    }
    void newVersionShowsTheNotice()
    {
        QFETCH(QString, version);
        QFETCH(QString, text);
        QFETCH(QString, path);
        QFETCH(QStringList, lines);

        settings::VersionNotice notice;
        notice.number = version;
        notice.text = text;
        notice.path = path;

        // Filled at creation ...
        ui::NewVersionDialog dialog(notice);
        QCOMPARE(dialog.windowTitle(), u"Доступна новая версия программы"_s);
        QCOMPARE(dialog.size(), QSize(ui::scaled(394), ui::scaled(272)));
        // The header is a fixed prefix of twelve spaces and "Kestrova v." followed by the number
        // as given.
        QCOMPARE(dialog.headerLabel()->text(), u"            Kestrova v."_s + version);
        QCOMPARE(memoLines(dialog.notesMemo()), lines);
        QVERIFY(dialog.notesMemo()->isReadOnly());
        QCOMPARE(dialog.downloadLinkEdit()->text(), path);
        QVERIFY(dialog.downloadLinkEdit()->isReadOnly());
        const QLabel* download = labelWithText(&dialog, u"Скачать:"_s);
        QVERIFY(download);
        QVERIFY(download->font().bold());
        QCOMPARE(dialog.closeButton()->text(), u"Закрыть"_s);

        // ... and again whenever a check stores a notice, in full.
        settings::VersionNotice later;
        later.number = u"2.0"_s;
        later.text = u"Одна строка"_s;
        // The later notice has no path, so the empty link field shows that showNotice replaces
        // every field rather than keeping the old path.
        dialog.showNotice(later);
        QCOMPARE(dialog.headerLabel()->text(), u"            Kestrova v.2.0"_s);
        QCOMPARE(memoLines(dialog.notesMemo()), QStringList{u"Одна строка"_s});
        QCOMPARE(dialog.downloadLinkEdit()->text(), QString());
    }

    void releaseAddressShowsWhole_data()
    {
        QTest::addColumn<double>("fontScale");
        QTest::newRow("fonts 1x") << 1.0;
        QTest::newRow("fonts 1.5x") << 1.5;
    }

    void releaseAddressShowsWhole()
    {
        // A release's address as the version server gives it, to its last letter; and in the hint.
        QFETCH(double, fontScale);
        QFont desktop = QApplication::font();
        // Restores the application font even when a QVERIFY returns early, so the next row and
        // test start from the desktop font.
        const auto restore = qScopeGuard([desktop] { QApplication::setFont(desktop); });
        QFont larger(u"DejaVu Sans"_s);
        // 10 points for the 1x row, 15 for the 1.5x row.
        larger.setPointSizeF(10 * fontScale);
        QApplication::setFont(larger);
        settings::VersionNotice notice;
        notice.path = u"https://kestrova.example/files/kestrova-1.4.0.tar.gz"_s;
        ui::NewVersionDialog dialog(notice);
        QLineEdit* link = dialog.downloadLinkEdit();
        // Space for text: the field's width less a frame on each side and 6 pixels more; the full
        // address must fit inside it at either font size.
        const int room = link->width() - 2 * link->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) - 6;
        QVERIFY2(link->fontMetrics().horizontalAdvance(notice.path) <= room,
                 qPrintable(u"%1 > %2"_s.arg(link->fontMetrics().horizontalAdvance(notice.path)).arg(room)));
        QVERIFY(link->toolTip().contains(notice.path));
    }

    void closeButtonEndsTheModalDisplay()
    {
        ui::NewVersionDialog dialog{settings::VersionNotice{}};
        // The zero-delay shot fires only once exec's event loop runs, clicking the button; without
        // it exec would block the test.
        QTimer::singleShot(0, dialog.closeButton(), &QPushButton::click);
        // The close button ends the modal loop with Accepted, not Rejected.
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

    void downloadOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opened");

        QTest::newRow("https") << u"https://kestrova.example/get/1.4.0"_s << true;
        QTest::newRow("http") << u"http://kestrova.example/get"_s << true;
        QTest::newRow("local file") << u"file:///usr/bin/xterm"_s << false;
        QTest::newRow("other scheme") << u"smb://host/share/setup.exe"_s << false;
        QTest::newRow("no address") << QString() << false;
        QTest::newRow("bare words") << u"скоро"_s << false;
    }
    void downloadOpensOnlyWebAddresses()
    {
        QFETCH(QString, path);
        QFETCH(bool, opened);

        settings::VersionNotice notice;
        notice.path = path;
        ui::NewVersionDialog dialog(notice);
        // A double click and Ctrl+Return each open the address once, so a web address gives 2
        // entries and any other gives 0.
        QTest::mouseDClick(dialog.downloadLinkEdit(), Qt::LeftButton);
        QTest::keyClick(dialog.downloadLinkEdit(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(m_urls.opened.size(), opened ? 2 : 0);
        if (opened)
            QCOMPARE(m_urls.opened[0], QUrl(path));
    }

    void aboutShowsTheProgramAndItsMaker()
    {
        ui::AboutDialog dialog;
        QCOMPARE(dialog.windowTitle(), u"О программе"_s);
        QCOMPARE(dialog.size(), QSize(ui::scaled(394), ui::scaled(272)));
        QCOMPARE(dialog.headerLabel()->text(), u"            Kestrova v.1.3.2"_s);
        for (const QString& caption :
             {u"Сайт автора:"_s, u"Помощь проекту:"_s, u"Яндекс.Деньги:"_s, u"WebMoney:"_s}) {
            const QLabel* label = labelWithText(&dialog, caption);
            QVERIFY2(label, qPrintable(caption));
            QVERIFY(label->font().bold());
        }
        QVERIFY(dialog.siteLink()->text().contains(ui::maker::kSite));
        QVERIFY(dialog.mailLink()->text().contains(ui::maker::kEmail));
        QCOMPARE(dialog.closeButton()->text(), u"Закрыть"_s);

        // The accounts can be selected and copied, not changed.
        QCOMPARE(dialog.yandexMoneyAccount()->text(), ui::maker::kYandexMoneyAccount);
        QCOMPARE(dialog.webMoneyAccount()->text(), ui::maker::kWebMoneyAccount);
        for (QLineEdit* account : {dialog.yandexMoneyAccount(), dialog.webMoneyAccount()}) {
            QVERIFY(account->isReadOnly());
            QVERIFY(!account->hasFrame());
            account->selectAll();
            QCOMPARE(account->selectedText(), account->text());
        }
    }

    void aboutLinksOpenThroughTheDesktop()
    {
        ui::AboutDialog dialog;
        // The link text passed is "#", so the addresses checked below come from the dialog's own
        // contact data, not from the activated link.
        emit dialog.siteLink()->linkActivated(u"#"_s);
        emit dialog.mailLink()->linkActivated(u"#"_s);
        QCOMPARE(m_urls.opened.size(), 2);
        QCOMPARE(m_urls.opened[0], QUrl(u"http://"_s + ui::maker::kSite));
        // The mail link carries a subject query, compared as the whole string form of the URL.
        QCOMPARE(m_urls.opened[1].toString(), u"mailto:"_s + ui::maker::kEmail + u"?subject=Kestrova"_s);
    }
};

QTEST_MAIN(TestVersionDialogs)
#include "tst_versiondialogs.moc"
