#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsError.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova::settings;
using namespace Qt::StringLiterals;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void init()
    {
        m_path = m_dir.filePath(u"Kestrova.ini"_s);
        QFile::remove(m_path);
    }

    void defaultsWithoutAFile()
    {
        const IniFile ini(m_path);
        const WindowPlacement placement = loadWindowPlacement(ini, QPoint(40, 50));
        QCOMPARE(placement, (WindowPlacement{false, 40, 50, 1060, 680, 355}));
        QCOMPARE(loadSavedFilter(ini), (SavedFilter{0, 0, u"USD"_s, QString(), true}));
        QCOMPARE(loadVersionNotice(ini), (VersionNotice{u"1.3.2"_s, QString(), QString(), QDate(2012, 10, 1)}));
        const AutoUpdateSettings autoUpdate = loadAutoUpdate(ini);
        QCOMPARE(autoUpdate.period, 5);
        QCOMPARE(autoUpdate.active, true);
        QCOMPARE(loadNetwork(ini).timeoutSeconds, 30);
        QVERIFY(!QFile::exists(m_path));
    }

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("integer");

        const QByteArray head = "[Section]\n";
        QTest::newRow("plain") << head + "Key=abc\n" << u"Key"_s << u"abc"_s << -7;
        QTest::newRow("names ignore case") << QByteArray("[sEcTiOn]\nkEY=5\n") << u"Key"_s << u"5"_s << 5;
        QTest::newRow("blanks dropped") << head + "  Key  =  a b \t\n" << u"Key"_s << u"a b"_s << -7;
        QTest::newRow("double quotes") << head + "Key=\" x \"\n" << u"Key"_s << u" x "_s << -7;
        QTest::newRow("single quotes") << head + "Key='12'\n" << u"Key"_s << u"12"_s << 12;
        QTest::newRow("unmatched quotes stay") << head + "Key=\"x'\n" << u"Key"_s << u"\"x'"_s << -7;
        QTest::newRow("hex") << head + "Key=0x500\n" << u"Key"_s << u"0x500"_s << 1280;
        QTest::newRow("hex upper prefix") << head + "Key=0XfF\n" << u"Key"_s << u"0XfF"_s << 255;
        QTest::newRow("negative") << head + "Key=-15\n" << u"Key"_s << u"-15"_s << -15;
        QTest::newRow("no integer") << head + "Key=abc\n" << u"Key"_s << u"abc"_s << -7;
        QTest::newRow("digits then text") << head + "Key=12abc\n" << u"Key"_s << u"12abc"_s << -7;
        QTest::newRow("beyond 32 bits") << head + "Key=4294967296\n" << u"Key"_s << u"4294967296"_s << -7;
        QTest::newRow("empty value") << head + "Key=\n" << u"Key"_s << QString() << -7;
        QTest::newRow("missing key") << head + "Other=1\n" << u"Key"_s << u"default"_s << -7;
        QTest::newRow("key of another section") << QByteArray("[Other]\nKey=1\n[Section]\n") << u"Key"_s
                                                << u"default"_s << -7;
        QTest::newRow("windows line ends") << head + "Key=9\r\n" << u"Key"_s << u"9"_s << 9;
        QTest::newRow("Cyrillic") << head + "Key=Руб\n" << u"Key"_s << u"Руб"_s << -7;
        QTest::newRow("cut at 2047") << head + "Key=" + QByteArray(3000, 'z') + "\n" << u"Key"_s
                                     << QString(2047, u'z') << -7;
    }

    void readingRules()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(int, integer);
        writeFile(m_path, file);
        const IniFile ini(m_path);
        QCOMPARE(ini.readString(u"Section"_s, key, u"default"_s), text);
        QCOMPARE(ini.readInteger(u"Section"_s, key, -7), integer);
    }

    void valuesOfTheProgramsKeys()
    {
        writeFile(m_path, "[Filter]\nZeroCost=2\n[WindowPos]\nWidth=0x500\nHeight=abc\n"
                          "[NewVersion]\nText=first\\rsecond\nLastUpdate=15.11.2026\n");
        const IniFile ini(m_path);
        QCOMPARE(loadSavedFilter(ini).zeroCost, true);
        const WindowPlacement placement = loadWindowPlacement(ini, QPoint());
        QCOMPARE(placement.width, 1280);
        QCOMPARE(placement.height, 680);
        const VersionNotice notice = loadVersionNotice(ini);
        QCOMPARE(notice.text, u"first\r\nsecond"_s);
        QCOMPARE(notice.lastCheck, QDate(2026, 11, 15));

        writeFile(m_path, "[Filter]\nZeroCost=abc\n[NewVersion]\nLastUpdate=2026-11-15\n");
        QCOMPARE(loadSavedFilter(ini).zeroCost, true);
        QCOMPARE(loadVersionNotice(ini).lastCheck, QDate(2012, 10, 1));
        writeFile(m_path, "[Filter]\nZeroCost=0\n");
        QCOMPARE(loadSavedFilter(ini).zeroCost, false);
    }

    void maximizedWindowSkipsItsBounds()
    {
        writeFile(m_path, "[WindowPos]\nWindowMaximized=1\nLeft=1\nTop=2\nWidth=3\nHeight=4\nPanelProjectInfo=400\n");
        const WindowPlacement placement = loadWindowPlacement(IniFile(m_path), QPoint(7, 8));
        QCOMPARE(placement, (WindowPlacement{true, 7, 8, 1060, 680, 400}));
    }

    void writingKeepsEveryOtherLine()
    {
        writeFile(m_path, "; my notes\r\n[filter]\r\ncy=Руб\r\nMine=keep\r\n\r\n[Other]\r\nX=1\r\n");
        IniFile ini(m_path);
        ini.writeString(u"Filter"_s, u"Cy"_s, u"USD"_s);        // existing key, stored case kept
        ini.writeString(u"Filter"_s, u"Keywords"_s, u"php"_s);  // new key at the end of its section
        ini.writeInteger(u"AutoUpdate"_s, u"Period"_s, 10);     // new section at the end
        QCOMPARE(readFile(m_path), QByteArray("; my notes\r\n[filter]\r\ncy=USD\r\nMine=keep\r\nKeywords=php\r\n\r\n"
                                              "[Other]\r\nX=1\r\n\r\n[AutoUpdate]\r\nPeriod=10\r\n"));
    }

    void firstWriteCreatesTheFileAndValuesRoundTrip()
    {
        IniFile ini(m_path);
        const SavedFilter filter{-5, 200, u"Евро"_s, u"php; сайт"_s, false};
        const WindowPlacement placement{true, -8, -8, 1936, 1056, 420};
        saveMainWindow(ini, filter, QDate(2026, 12, 1), placement);
        QCOMPARE(loadSavedFilter(ini), filter);
        QCOMPARE(loadVersionNotice(ini).lastCheck, QDate(2026, 12, 1));
        QVERIFY(readFile(m_path).contains("LastUpdate=01.12.2026"));
        QVERIFY(readFile(m_path).contains("WindowMaximized=1\nPanelProjectInfo=420"));

        saveVersionNotice(ini, VersionNotice{u"1.4"_s, u"one\r\ntwo\nthree"_s, u"http://x/y"_s, {}}, QDate(2012, 10, 1));
        QVERIFY(readFile(m_path).contains("Text=one\\rtwo\\rthree\n"));
        QCOMPARE(loadVersionNotice(ini), (VersionNotice{u"1.4"_s, u"one\r\ntwo\r\nthree"_s, u"http://x/y"_s,
                                                        QDate(2012, 10, 1)}));
    }

    void lineBreaksCannotAddLines()
    {
        IniFile ini(m_path);
        ini.writeString(u"NewVersion"_s, u"Path"_s, u"http://x\n[Filter]\nKeywords=evil"_s);
        QCOMPARE(ini.readString(u"Filter"_s, u"Keywords"_s, u"none"_s), u"none"_s);
    }

    void utf16FileStaysUtf16()
    {
        QByteArray bytes("\xFF\xFE");
        const QString text = u"[Filter]\r\nCy=Руб\r\n"_s;
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        writeFile(m_path, bytes);
        IniFile ini(m_path);
        QCOMPARE(ini.readString(u"Filter"_s, u"Cy"_s, QString()), u"Руб"_s);
        ini.writeString(u"Filter"_s, u"Keywords"_s, u"сайт"_s);
        const QByteArray written = readFile(m_path);
        QVERIFY(written.startsWith("\xFF\xFE"));
        QCOMPARE(ini.readString(u"Filter"_s, u"Keywords"_s, QString()), u"сайт"_s);
        QCOMPARE(ini.readString(u"Filter"_s, u"Cy"_s, QString()), u"Руб"_s);
    }

    void failedWriteNamesTheFile()
    {
        // A folder that can't be written, even by root: its parent is a file.
        const QString blocker = m_dir.filePath(u"not-a-folder"_s);
        writeFile(blocker, "x");
        const QString path = blocker + u"/Kestrova.ini"_s;
        IniFile ini(path);
        try {
            ini.writeInteger(u"AutoUpdate"_s, u"Period"_s, 5);
            QFAIL("the write should have failed");
        } catch (const SettingsError& e) {
            QCOMPARE(e.message(), u"Unable to write to "_s + path);
        }
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
