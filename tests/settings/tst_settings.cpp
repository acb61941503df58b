/*
 * Checks IniFile and the settings load and save functions against real files in a temporary
 * folder. Reads cover names, blanks, quotes, integers, line ends, encodings and the size cap;
 * writes cover keeping other lines and the file's encoding, replacing the file atomically with its
 * mode and owner, and never replacing a file that can't be read. Helpers write raw bytes, encode
 * text, read inodes and stat data, bind Unix sockets and cap the process's file size with
 * RLIMIT_FSIZE, so that failing files can be produced. init() removes the file before each test,
 * and the static counters IniFile::parseCount and IniFile::replaceCount show how often a load
 * parses and a save replaces.
 */
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/SettingsError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace kestrova::settings;
using namespace Qt::StringLiterals;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Makes no parent folders; a QVERIFY failure returns from this helper only.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// `text` in the named encoding, with a byte-order mark before it when `bom` is set.
QByteArray encoded(const QString& text, const char* encoding, const QByteArray& bom = {})
{
    // The encoder is chosen by name. The byte-order mark is added as raw bytes, because the
    // encoder itself writes none.
    QStringEncoder encoder(encoding);
    return bom + QByteArray(encoder(text));
}

/// The inode at `path`: a replaced file gets a new one.
ino_t inodeOf(const QString& path)
{
    struct stat status = {};
    // lstat reports the link itself for a symbolic link, not its target. A missing path gives 0.
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

struct stat statusOf(const QString& path)
{
    // stat follows links. Its result is not checked, so a missing file yields the zeroed struct.
    struct stat status = {};
    ::stat(QFile::encodeName(path).constData(), &status);
    return status;
}

/// A Unix socket at `path`: a file that exists and that no one, root included, can open for reading.
int bindSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // qstrncpy cuts the path to fit sun_path and always ends it with NUL. The bind creates the
    // socket file on disk.
    qstrncpy(address.sun_path, name.constData(), sizeof(address.sun_path));
    // -1 when the socket can't be made or bound; the descriptor is closed before returning.
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// Limits the size of every file this process writes (RLIMIT_FSIZE, binding on root too) for as
/// long as it lives: a write beyond the limit fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // SIGXFSZ is ignored first, so going past the limit makes the write fail instead of ending
        // the process. The previous action and limit are saved for the destructor.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGXFSZ, &ignore, &m_previousAction);
        ::getrlimit(RLIMIT_FSIZE, &m_previousLimit);
        rlimit limit = m_previousLimit;
        // Only the soft limit is lowered; the hard limit stays as it was.
        limit.rlim_cur = bytes;
        // isSet() reports whether the kernel took the new limit.
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Restores the limit, then the signal action.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previousLimit);
        ::sigaction(SIGXFSZ, &m_previousAction, nullptr);
    }
    // Not copyable: a copy would restore the saved state a second time.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool isSet() const { return m_set; }

private:
    struct sigaction m_previousAction = {};
    rlimit m_previousLimit = {};
    bool m_set = false;
};

/// The largest settings file that is read.
constexpr qsizetype kMaxFileSize = 16 * 1024 * 1024;

/// A file of `size` bytes that starts with `head`, the rest a comment.
QByteArray paddedTo(const QByteArray& head, qsizetype size)
{
    // The sizes add up exactly: head, ';', size - head.size() - 2 filler bytes and '\n'. With a
    // 16-byte head and size 20 that gives ";xx\n", 20 bytes in all.
    return head + ';' + QByteArray(size - head.size() - 2, 'x') + '\n';
}

/// Settings files that exist but can't be read.
enum class Unreadable
{
    // Each kind is built in unreadableFileIsNeverReplaced; the comments on its rows say why each
    // can't be read.
    NoReadPermission,
    Socket,
    Fifo,
    LinkToDevice,
    TooLarge,
    UnpairedSurrogate,
    OddUtf16
};

// Selects the load that eachLoadParsesTheFileOnce runs.
enum class Load
{
    VersionNotice,
    WindowPlacement,
    SavedFilter,
    ListOrders,
    AutoUpdate,
    Network,
    ExchangeName
};
// Selects the save that eachSaveReplacesTheFileOnce runs.
enum class Save
{
    MainWindow,
    AutoUpdate,
    VersionNotice
};

} // namespace

// Registers the enums and ListOrder with Qt's metatype system, so QTest columns and QFETCH accept
// them.
Q_DECLARE_METATYPE(Unreadable)
Q_DECLARE_METATYPE(Load)
Q_DECLARE_METATYPE(Save)
Q_DECLARE_METATYPE(kestrova::settings::ListOrder)

class TestSettings : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run; init() removes the file between test functions.
    QTemporaryDir m_dir;
    QString m_path;

private slots:
    // Set once for the run, so any locale-dependent formatting in the code under test uses the
    // Russian locale. The dates below expect the dd.MM.yyyy form.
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
        // Fields are maximized, left, top, width, height and panel. Left and top come from the
        // point passed in.
        QCOMPARE(placement, (WindowPlacement{false, 40, 50, 1060, 680, 355}));
        QCOMPARE(loadSavedFilter(ini), (SavedFilter{0, 0, u"USD"_s, QString(), true, QString()}));
        QCOMPARE(loadListOrders(ini), (ListOrders{{0, true}, {0, true}, {0, true}}));
        QCOMPARE(loadVersionNotice(ini),
                 (VersionNotice{u"1.3.2"_s, QString(), QString(), QDate(2012, 10, 1)}));
        const AutoUpdateSettings autoUpdate = loadAutoUpdate(ini);
        QCOMPARE(autoUpdate.period, 5);
        QCOMPARE(autoUpdate.active, true);
        QCOMPARE(loadNetwork(ini).timeoutSeconds, 30);
        // Loading defaults creates no file.
        QVERIFY(!QFile::exists(m_path));
    }

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        // -7 is the integer default, so it marks values that don't parse as an integer. "default"
        // marks a missing key.
        QTest::addColumn<int>("integer");

        const QByteArray head = "[Section]\n";
        QTest::newRow("plain") << head + "Key=abc\n" << u"Key"_s << u"abc"_s << -7;
        QTest::newRow("names ignore case") << QByteArray("[sEcTiOn]\nkEY=5\n") << u"Key"_s << u"5"_s << 5;
        // Blanks around the name and around the value are dropped; blanks inside the value stay.
        QTest::newRow("blanks dropped") << head + "  Key  =  a b \t\n" << u"Key"_s << u"a b"_s << -7;
        QTest::newRow("double quotes") << head + "Key=\" x \"\n" << u"Key"_s << u" x "_s << -7;
        QTest::newRow("single quotes") << head + "Key='12'\n" << u"Key"_s << u"12"_s << 12;
        QTest::newRow("unmatched quotes stay") << head + "Key=\"x'\n" << u"Key"_s << u"\"x'"_s << -7;
        // A 0x or 0X prefix reads as hexadecimal: 0x500 is 5 × 256 = 1280.
        QTest::newRow("hex") << head + "Key=0x500\n" << u"Key"_s << u"0x500"_s << 1280;
        QTest::newRow("hex upper prefix") << head + "Key=0XfF\n" << u"Key"_s << u"0XfF"_s << 255;
        QTest::newRow("negative") << head + "Key=-15\n" << u"Key"_s << u"-15"_s << -15;
        QTest::newRow("no integer") << head + "Key=abc\n" << u"Key"_s << u"abc"_s << -7;
        // The whole value must be an integer. Trailing text, or a value past 32 bits such as
        // 4294967296 = 2^32, gives the default.
        QTest::newRow("digits then text") << head + "Key=12abc\n" << u"Key"_s << u"12abc"_s << -7;
        QTest::newRow("beyond 32 bits") << head + "Key=4294967296\n" << u"Key"_s << u"4294967296"_s << -7;
        // An empty value reads as an empty string, not the default.
        QTest::newRow("empty value") << head + "Key=\n" << u"Key"_s << QString() << -7;
        QTest::newRow("missing key") << head + "Other=1\n" << u"Key"_s << u"default"_s << -7;
        QTest::newRow("key of another section")
            << QByteArray("[Other]\nKey=1\n[Section]\n") << u"Key"_s << u"default"_s << -7;
        QTest::newRow("windows line ends") << head + "Key=9\r\n" << u"Key"_s << u"9"_s << 9;
        // A lone CR ends a line too. [Other] and its Key=1 are not mistaken for [Section].
        QTest::newRow("old Mac line ends")
            << QByteArray("[Other]\rKey=1\r[Section]\rKey=9\r") << u"Key"_s << u"9"_s << 9;
        QTest::newRow("mixed line ends")
            << QByteArray("[Section]\rOther=1\r\nKey=9\n") << u"Key"_s << u"9"_s << 9;
        QTest::newRow("blanks around stored names")
            << QByteArray("[ Section\t]\n Key\t=8\n") << u"Key"_s << u"8"_s << 8;
        QTest::newRow("blanks around the asked name") << head + "Key=8\n" << u" Key\t"_s << u"8"_s << 8;
        QTest::newRow("Cyrillic") << head + "Key=Руб\n" << u"Key"_s << u"Руб"_s << -7;
        QTest::newRow("windows-1251")
            << encoded(u"[Section]\r\nKey=Руб\r\n"_s, "windows-1251") << u"Key"_s << u"Руб"_s << -7;
        // UTF-16 without a mark is still detected, in either byte order.
        QTest::newRow("UTF-16LE without a mark")
            << encoded(u"[Section]\r\nKey=Руб\r\n"_s, "UTF-16LE") << u"Key"_s << u"Руб"_s << -7;
        QTest::newRow("UTF-16BE without a mark")
            << encoded(u"[Section]\r\nKey=Руб\r\n"_s, "UTF-16BE") << u"Key"_s << u"Руб"_s << -7;
        // One line of the code page pasted into a UTF-8 file turns no other line into it.
        QTest::newRow("a windows-1251 comment in UTF-8")
            << encoded(u"; заметки\n"_s, "windows-1251") + head + "Key=логотип\n"
            << u"Key"_s << u"логотип"_s << -7;
        QTest::newRow("a windows-1251 value in UTF-8")
            << QByteArray("; заметки\n") + head + "Key=" + encoded(u"Руб"_s, "windows-1251") + "\n"
            << u"Key"_s << u"Руб"_s << -7;
        // When a section or key name repeats in a different case, the first occurrence wins.
        QTest::newRow("first section of a name")
            << QByteArray("[Section]\nKey=1\n[section]\nKey=2\n") << u"Key"_s << u"1"_s << 1;
        QTest::newRow("first key of a name") << head + "Key=1\nKEY=2\n" << u"Key"_s << u"1"_s << 1;
        // A file of exactly kMaxFileSize is still read.
        QTest::newRow("16 MiB") << paddedTo(head + "Key=9\n", kMaxFileSize) << u"Key"_s << u"9"_s << 9;
        // Values are cut to 2047 characters.
        QTest::newRow("cut at 2047") << head + "Key=" + QByteArray(3000, 'z') + "\n"
                                     << u"Key"_s << QString(2047, u'z') << -7;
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
        const IniFile::Snapshot values = ini.read();
        // The Snapshot from read() follows the same rules as the direct reads, including trimming
        // and ignoring case in names.
        QCOMPARE(values.readString(u" section"_s, key, u"default"_s), text);
        QCOMPARE(values.readInteger(u"Section"_s, key, -7), integer);
    }

    void networkTimeoutIsKeptInRange_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("seconds");
        // Zero, negative and non-integer timeouts give the default of 30 seconds.
        QTest::newRow("zero means not set") << QByteArray("0") << 30;
        QTest::newRow("negative means not set") << QByteArray("-5") << 30;
        QTest::newRow("no integer") << QByteArray("soon") << 30;
        QTest::newRow("lowest") << QByteArray("1") << 1;
        QTest::newRow("highest") << QByteArray("3600") << 3600;
        // Values above 3600 are clamped to 3600.
        QTest::newRow("above the highest") << QByteArray("3601") << 3600;
        // 536871 s is 2,147,484,000 ms when multiplied by 4000, just past the 32-bit maximum
        // 2,147,483,647. So the clamp must happen before any such conversion.
        QTest::newRow("four times in ms beyond 32 bits") << QByteArray("536871") << 3600;
        QTest::newRow("largest integer") << QByteArray("0x7FFFFFFF") << 3600;
    }

    void networkTimeoutIsKeptInRange()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, seconds);
        writeFile(m_path, "[Network]\nTimeout=" + value + "\n");
        QCOMPARE(loadNetwork(IniFile(m_path)).timeoutSeconds, seconds);
    }

    void eachLoadParsesTheFileOnce_data()
    {
        QTest::addColumn<Load>("load");
        QTest::newRow("version notice") << Load::VersionNotice;
        QTest::newRow("window placement") << Load::WindowPlacement;
        QTest::newRow("saved filter") << Load::SavedFilter;
        QTest::newRow("list orders") << Load::ListOrders;
        QTest::newRow("auto-update") << Load::AutoUpdate;
        QTest::newRow("network") << Load::Network;
        QTest::newRow("exchange name") << Load::ExchangeName;
    }

    void eachLoadParsesTheFileOnce()
    {
        QFETCH(Load, load);
        // Every key present, so that no load stops early.
        writeFile(m_path,
                  "[NewVersion]\nVersion=1.4\nText=a\\rb\nPath=p\nLastUpdate=01.02.2026\n"
                  "[WindowPos]\nWindowMaximized=0\nLeft=1\nTop=2\nWidth=3\nHeight=4\nPanelProjectInfo=5\n"
                  "[Filter]\nBudgetBegin=1\nBudgetEnd=2\nCy=Руб\nKeywords=k\nZeroCost=0\nExcludeKeywords=x\n"
                  "[FormMain]\nRecentSortColumn=1\nRecentSortDescending=0\nArchiveSortColumn=2\n"
                  "ArchiveSortDescending=1\n"
                  "[AutoUpdate]\nPeriod=7\nActive=0\n"
                  "[Exchange]\nHost=h\nName=n\n[Network]\nVersionHost=v\nCaFile=c\nTimeout=9\n");
        const IniFile ini(m_path);
        // The count of file parses before the load. Exactly one more is expected, however many
        // keys the load reads.
        const int before = IniFile::parseCount();
        switch (load) {
        case Load::VersionNotice:
            QCOMPARE(loadVersionNotice(ini),
                     (VersionNotice{u"1.4"_s, u"a\r\nb"_s, u"p"_s, QDate(2026, 2, 1)}));
            break;
        case Load::WindowPlacement:
            QCOMPARE(loadWindowPlacement(ini, QPoint()), (WindowPlacement{false, 1, 2, 3, 4, 5}));
            break;
        case Load::SavedFilter:
            QCOMPARE(loadSavedFilter(ini), (SavedFilter{1, 2, u"Руб"_s, u"k"_s, false, u"x"_s}));
            break;
        case Load::ListOrders:
            // Recent is read as {1, descending off} and archive as {2, descending on}. The third
            // order has no keys in the file and keeps the default {0, true}.
            QCOMPARE(loadListOrders(ini), (ListOrders{{1, false}, {2, true}, {0, true}}));
            break;
        case Load::AutoUpdate:
            QCOMPARE(loadAutoUpdate(ini).period, 7);
            break;
        case Load::Network:
            QCOMPARE(loadNetwork(ini).timeoutSeconds, 9);
            break;
        case Load::ExchangeName:
            QCOMPARE(loadExchangeName(ini), u"n"_s);
            break;
        }
        QCOMPARE(IniFile::parseCount() - before, 1);
    }

    void valuesOfTheProgramsKeys()
    {
        // The file is written before the IniFile is made.
        writeFile(m_path, "[Filter]\nZeroCost=2\n[WindowPos]\nWidth=0x500\nHeight=abc\n"
                          "[NewVersion]\nText=first\\rsecond\nLastUpdate=15.11.2026\n");
        const IniFile ini(m_path);
        // Any nonzero ZeroCost counts as true. Width 0x500 reads as 1280, and a Height that isn't
        // an integer keeps 680.
        QCOMPARE(loadSavedFilter(ini).acceptWithoutBudget, true);
        const WindowPlacement placement = loadWindowPlacement(ini, QPoint());
        QCOMPARE(placement.width, 1280);
        QCOMPARE(placement.height, 680);
        const VersionNotice notice = loadVersionNotice(ini);
        QCOMPARE(notice.text, u"first\r\nsecond"_s);
        QCOMPARE(notice.lastCheck, QDate(2026, 11, 15));

        // Rewriting the file under the same IniFile changes what the next loads return, so loads
        // reread the file rather than keep a copy.
        writeFile(m_path, "[Filter]\nZeroCost=abc\n[NewVersion]\nLastUpdate=2026-11-15\n");
        QCOMPARE(loadSavedFilter(ini).acceptWithoutBudget, true);
        // An ISO date doesn't parse, so lastCheck falls back to 1 October 2012.
        QCOMPARE(loadVersionNotice(ini).lastCheck, QDate(2012, 10, 1));
        writeFile(m_path, "[Filter]\nZeroCost=0\n");
        QCOMPARE(loadSavedFilter(ini).acceptWithoutBudget, false);
    }

    void listOrderOutsideTheColumnsIsTheDefault_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<ListOrder>("recent");
        QTest::newRow("budget, ascending")
            << QByteArray("[FormMain]\nRecentSortColumn=2\nRecentSortDescending=0\n") << ListOrder{2, false};
        // A column outside the list's columns resets the whole order to {0, true}.
        QTest::newRow("no such column")
            << QByteArray("[FormMain]\nRecentSortColumn=3\nRecentSortDescending=0\n") << ListOrder{0, true};
        QTest::newRow("negative column")
            << QByteArray("[FormMain]\nRecentSortColumn=-1\nRecentSortDescending=0\n") << ListOrder{0, true};
        // A column that isn't a number resets only the column; the descending flag is still read,
        // giving {0, false}.
        QTest::newRow("no number") << QByteArray(
                                          "[FormMain]\nRecentSortColumn=title\nRecentSortDescending=0\n")
                                   << ListOrder{0, false};
    }

    void listOrderOutsideTheColumnsIsTheDefault()
    {
        QFETCH(QByteArray, file);
        QFETCH(ListOrder, recent);
        writeFile(m_path, file);
        const ListOrders orders = loadListOrders(IniFile(m_path));
        QCOMPARE(orders.recent, recent);
        // Archive keys are absent, so archive keeps ListOrder{}.
        QCOMPARE(orders.archive, ListOrder{});
    }

    void maximizedWindowSkipsItsBounds()
    {
        writeFile(m_path,
                  "[WindowPos]\nWindowMaximized=1\nLeft=1\nTop=2\nWidth=3\nHeight=4\nPanelProjectInfo=400\n");
        const WindowPlacement placement = loadWindowPlacement(IniFile(m_path), QPoint(7, 8));
        // A maximized window takes its position from the given point and its size from the
        // defaults. The panel width is still read.
        QCOMPARE(placement, (WindowPlacement{true, 7, 8, 1060, 680, 400}));
    }

    void writingKeepsEveryOtherLine_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("windows") << QByteArray("\r\n");
        QTest::newRow("unix") << QByteArray("\n");
        QTest::newRow("old Mac") << QByteArray("\r");
    }

    void writingKeepsEveryOtherLine()
    {
        QFETCH(QByteArray, lineEnd);
        // Builds the file with '|' standing for the row's line end, so one layout checks all three
        // line-end styles.
        const auto lines = [&](QByteArray text) {
            return text.replace('|', lineEnd);
        };
        writeFile(m_path, lines("; my notes|[filter]|cy=Руб|Mine=keep||[Other]|X=1|"));
        IniFile ini(m_path);
        ini.writeString(u"Filter"_s, u"Cy"_s, u"USD"_s);       // existing key, stored case kept
        ini.writeString(u"Filter"_s, u"Keywords"_s, u"php"_s); // new key at the end of its section
        ini.writeInteger(u"AutoUpdate"_s, u"Period"_s, 10);    // new section at the end
        // Comments, blank lines, unrelated keys and the stored case of "[filter]" and "cy" are
        // kept. A new key goes after the last key of its section, before the blank line. A new
        // section is appended after a blank line. Every line uses the file's line end.
        QCOMPARE(readFile(m_path), lines("; my notes|[filter]|cy=USD|Mine=keep|Keywords=php||"
                                         "[Other]|X=1||[AutoUpdate]|Period=10|"));
    }

    void namesMatchWithoutSurroundingBlanks()
    {
        writeFile(m_path, "[ Filter ]\n Keywords =x\n\tCy\t= Руб\n");
        IniFile ini(m_path);
        ini.writeString(u" filter"_s, u"KEYWORDS "_s, u"y"_s);
        ini.writeInteger(u"AutoUpdate "_s, u" Period"_s, 10);
        // The rewritten line loses the blanks around its name and value. Untouched lines keep
        // theirs, so "\tCy\t= Руб" still reads as "Руб".
        QCOMPARE(readFile(m_path),
                 QByteArray("[ Filter ]\nKeywords=y\n\tCy\t= Руб\n\n[AutoUpdate]\nPeriod=10\n"));
        QCOMPARE(ini.readString(u"Filter"_s, u"Cy"_s, QString()), u"Руб"_s);
    }

    void firstWriteCreatesTheFileAndValuesRoundTrip()
    {
        IniFile ini(m_path);
        const SavedFilter filter{-5, 200, u"Евро"_s, u"php; сайт"_s, false, u"реферат; Курсовая"_s};
        const WindowPlacement placement{true, -8, -8, 1936, 1056, 420};
        const ListOrders orders{{2, false}, {1, true}, {1, false}};
        // saveMainWindow also writes the date passed to it as LastUpdate.
        saveMainWindow(ini, filter, QDate(2026, 12, 1), placement, orders);
        QCOMPARE(loadSavedFilter(ini), filter);
        QCOMPARE(loadListOrders(ini), orders);
        QCOMPARE(loadVersionNotice(ini).lastCheck, QDate(2026, 12, 1));
        QVERIFY(readFile(m_path).contains("LastUpdate=01.12.2026"));
        // PanelProjectInfo is written straight after WindowMaximized.
        QVERIFY(readFile(m_path).contains("WindowMaximized=1\nPanelProjectInfo=420"));

        saveVersionNotice(ini, VersionNotice{u"1.4"_s, u"one\r\ntwo\nthree"_s, u"http://x/y"_s, {}},
                          QDate(2012, 10, 1));
        // Each kind of line break in the notice is written as the escape \r, and read back as
        // CRLF.
        QVERIFY(readFile(m_path).contains("Text=one\\rtwo\\rthree\n"));
        QCOMPARE(loadVersionNotice(ini),
                 (VersionNotice{u"1.4"_s, u"one\r\ntwo\r\nthree"_s, u"http://x/y"_s, QDate(2012, 10, 1)}));
    }

    void textsReadBackAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("line"); // as the file holds it

        QTest::newRow("plain") << u"php; сайт"_s << QByteArray("Keywords=php; сайт");
        // A value that starts and ends with a quote, or has blanks at its ends, is wrapped in
        // double quotes. Reading strips one matching pair, so the typed text comes back unchanged.
        QTest::newRow("words in quotes")
            << u"\"1С\"; \"сайт\""_s << QByteArray("Keywords=\"\"1С\"; \"сайт\"\"");
        QTest::newRow("single quotes") << u"'x'"_s << QByteArray("Keywords=\"'x'\"");
        QTest::newRow("blanks around") << u" php "_s << QByteArray("Keywords=\" php \"");
        // A single unmatched quote is written as is, since reading keeps unmatched quotes.
        QTest::newRow("one quote stays as it is") << u"1С\""_s << QByteArray("Keywords=1С\"");
    }

    void textsReadBackAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, line);
        IniFile ini(m_path);
        ini.writeString(u"Filter"_s, u"Keywords"_s, typed);
        QVERIFY2(readFile(m_path).contains(QByteArray(line + '\n')), readFile(m_path).constData());
        QCOMPARE(ini.readString(u"Filter"_s, u"Keywords"_s, QString()), typed);
    }

    void lineBreaksCannotAddLines()
    {
        IniFile ini(m_path);
        // The line breaks in the value must not split it into new lines, so the "[Filter]" inside
        // it never becomes a section and Keywords keeps its default.
        ini.writeString(u"NewVersion"_s, u"Path"_s, u"http://x\n[Filter]\nKeywords=evil"_s);
        QCOMPARE(ini.readString(u"Filter"_s, u"Keywords"_s, u"none"_s), u"none"_s);
    }

    void utf16FileStaysUtf16()
    {
        QByteArray bytes("\xFF\xFE");
        const QString text = u"[Filter]\r\nCy=Руб\r\n"_s;
        // Raw UTF-16LE code units after the FF FE mark.
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        writeFile(m_path, bytes);
        IniFile ini(m_path);
        QCOMPARE(ini.readString(u"Filter"_s, u"Cy"_s, QString()), u"Руб"_s);
        ini.writeString(u"Filter"_s, u"Keywords"_s, u"сайт"_s);
        const QByteArray written = readFile(m_path);
        // After the write the file still starts with the mark, and both the old and new values
        // read back.
        QVERIFY(written.startsWith("\xFF\xFE"));
        QCOMPARE(ini.readString(u"Filter"_s, u"Keywords"_s, QString()), u"сайт"_s);
        QCOMPARE(ini.readString(u"Filter"_s, u"Cy"_s, QString()), u"Руб"_s);
    }

    void writingKeepsTheEncoding_data()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("bom");
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray();
        QTest::newRow("UTF-8 with BOM") << QByteArray("UTF-8") << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("UTF-16LE") << QByteArray("UTF-16LE") << QByteArray("\xFF\xFE");
        QTest::newRow("UTF-16BE") << QByteArray("UTF-16BE") << QByteArray("\xFE\xFF");
        QTest::newRow("UTF-16LE without a mark") << QByteArray("UTF-16LE") << QByteArray();
        QTest::newRow("UTF-16BE without a mark") << QByteArray("UTF-16BE") << QByteArray();
        // A file copied from Windows: not valid UTF-8, so it is read and written back as windows-1251.
        QTest::newRow("windows-1251") << QByteArray("windows-1251") << QByteArray();
    }

    void writingKeepsTheEncoding()
    {
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, bom);
        writeFile(m_path, encoded(u"; заметки\r\n[Filter]\r\nCy=Руб\r\n"_s, encoding, bom));
        IniFile ini(m_path);
        QCOMPARE(ini.readString(u"Filter"_s, u"Cy"_s, QString()), u"Руб"_s);
        ini.writeString(u"Filter"_s, u"Keywords"_s, u"сайт;дизайн"_s);
        // The rewritten file keeps the original encoding, the mark (or its absence) and the CRLF
        // line ends.
        QCOMPARE(readFile(m_path),
                 encoded(u"; заметки\r\n[Filter]\r\nCy=Руб\r\nKeywords=сайт;дизайн\r\n"_s, encoding, bom));
    }

    void windows1251FileTakesAnyCharacter()
    {
        // windows-1251 has no "✓": the file becomes UTF-16, which both keeps what it held and takes the
        // value.
        writeFile(m_path, encoded(u"[Filter]\r\nCy=Руб\r\n"_s, "windows-1251"));
        IniFile ini(m_path);
        ini.writeString(u"Filter"_s, u"Keywords"_s, u"✓ сайт"_s);
        QCOMPARE(readFile(m_path),
                 encoded(u"[Filter]\r\nCy=Руб\r\nKeywords=✓ сайт\r\n"_s, "UTF-16LE", "\xFF\xFE"));
        QCOMPARE(ini.readString(u"Filter"_s, u"Keywords"_s, QString()), u"✓ сайт"_s);
    }

    void eachLineKeepsItsBytes()
    {
        // A UTF-8 file with a comment in the code page (and its own line break) from Windows: each
        // line reads in its own encoding, a new or changed one is UTF-8, the others stay as they were.
        const QByteArray comment = encoded(u"; заметки\r\n"_s, "windows-1251");
        writeFile(m_path, comment + "[Filter]\nKeywords=логотип\nCy=Руб\n");
        IniFile ini(m_path);
        QCOMPARE(ini.readString(u"Filter"_s, u"Keywords"_s, QString()), u"логотип"_s);
        ini.writeString(u"Filter"_s, u"Cy"_s, u"Евро"_s);
        ini.writeString(u"Filter"_s, u"ExcludeKeywords"_s, u"реферат"_s);
        QCOMPARE(readFile(m_path),
                 comment + "[Filter]\nKeywords=логотип\nCy=Евро\nExcludeKeywords=реферат\r\n");
        QCOMPARE(ini.readString(u"Filter"_s, u"Keywords"_s, QString()), u"логотип"_s);
        QCOMPARE(ini.readString(u"Filter"_s, u"ExcludeKeywords"_s, QString()), u"реферат"_s);
    }

    void unmarkedUtf16TakesItsMarkWhenItsBytesNoLongerTellTheOrder()
    {
        // "Ā" (U+0100) in little-endian has its NUL byte where ASCII has none in big-endian: forty
        // of them outnumber the file's ASCII characters, and only a mark keeps it little-endian.
        writeFile(m_path, encoded(u"[Filter]\r\nCy=1\r\n"_s, "UTF-16LE"));
        IniFile ini(m_path);
        const QString value(40, QChar(0x100));
        ini.writeString(u"Filter"_s, u"Keywords"_s, value);
        QCOMPARE(readFile(m_path),
                 encoded(u"[Filter]\r\nCy=1\r\nKeywords="_s + value + u"\r\n"_s, "UTF-16LE", "\xFF\xFE"));
        QCOMPARE(ini.readString(u"Filter"_s, u"Keywords"_s, QString()), value);
    }

    void utf8FileThatWouldReadAsTheCodePageBecomesUtf8()
    {
        // As many UTF-8 lines as code-page ones: a UTF-8 file. With one UTF-8 line fewer it would
        // be the code page's, and "Руб" would read as other text; its code-page lines become UTF-8.
        writeFile(m_path, QByteArray("[Filter]\nKeywords=логотип\nCy=Руб\n") +
                              encoded(u"; заметки\n; ещё\n"_s, "windows-1251"));
        IniFile ini(m_path);
        QCOMPARE(ini.readString(u"Filter"_s, u"Cy"_s, QString()), u"Руб"_s);
        ini.writeString(u"Filter"_s, u"Keywords"_s, u"php"_s);
        // The code-page comment lines are rewritten as UTF-8.
        QCOMPARE(readFile(m_path), QByteArray("[Filter]\nKeywords=php\nCy=Руб\n; заметки\n; ещё\n"));
        QCOMPARE(ini.readString(u"Filter"_s, u"Cy"_s, QString()), u"Руб"_s);
    }

    void windows1251FileReadsTheSameAfterAWrite()
    {
        // "Р№" in windows-1251 is valid UTF-8 (for "й"); "Руб" and "заметки" are not, and as most
        // such lines they tell the file's encoding. Written back in the code page without "Руб",
        // the lines that aren't ASCII would be UTF-8 as often as not, and the file would read as
        // UTF-8 line by line.
        writeFile(m_path,
                  encoded(u"; заметки\r\n[Exchange]\r\nName=Р№\r\n[Filter]\r\nCy=Руб\r\n"_s, "windows-1251"));
        IniFile ini(m_path);
        QCOMPARE(ini.readString(u"Exchange"_s, u"Name"_s, QString()), u"Р№"_s);
        ini.writeString(u"Filter"_s, u"Cy"_s, u"USD"_s);
        QCOMPARE(readFile(m_path), encoded(u"; заметки\r\n[Exchange]\r\nName=Р№\r\n[Filter]\r\nCy=USD\r\n"_s,
                                           "UTF-16LE", "\xFF\xFE"));
        QCOMPARE(ini.readString(u"Exchange"_s, u"Name"_s, QString()), u"Р№"_s);
    }

    void unreadableFileIsNeverReplaced_data()
    {
        QTest::addColumn<Unreadable>("kind");
        QTest::newRow("no read permission") << Unreadable::NoReadPermission;
        QTest::newRow("socket") << Unreadable::Socket;
        QTest::newRow("FIFO") << Unreadable::Fifo;                     // a read would wait for a writer
        QTest::newRow("link to a device") << Unreadable::LinkToDevice; // a read would never end
        QTest::newRow("larger than 16 MiB") << Unreadable::TooLarge;
        QTest::newRow("UTF-16 with an unpaired surrogate") << Unreadable::UnpairedSurrogate;
        QTest::newRow("UTF-16 without a mark, odd size") << Unreadable::OddUtf16;
    }

    void unreadableFileIsNeverReplaced()
    {
        QFETCH(Unreadable, kind);
        const QByteArray name = QFile::encodeName(m_path);
        // For the regular-file kinds, the contents are settings the IniFile would otherwise read.
        const QByteArray settings = "[AutoUpdate]\r\nPeriod=10\r\n";
        QByteArray original; // the bytes of a regular file
        int fd = -1;
        switch (kind) {
        case Unreadable::NoReadPermission:
            original = settings;
            writeFile(m_path, original);
            QVERIFY(QFile::setPermissions(m_path, QFileDevice::WriteOwner));
            // Root reads files without read permission, so the case can't be produced and the row
            // is skipped.
            if (QFile(m_path).open(QIODevice::ReadOnly))
                QSKIP("this process reads files without read permission (root)");
            break;
        case Unreadable::Socket:
            fd = bindSocket(m_path);
            QVERIFY(fd >= 0);
            break;
        case Unreadable::Fifo:
            // mkfifo makes a FIFO that no writer ever opens.
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
            break;
        case Unreadable::LinkToDevice:
            QVERIFY(QFile::link(u"/dev/zero"_s, m_path));
            break;
        case Unreadable::TooLarge:
            // One byte over the cap.
            original = paddedTo(settings, kMaxFileSize + 1);
            break;
        case Unreadable::UnpairedSurrogate:
            // Two raw bytes between encoded text make the unpaired surrogate, so the whole file
            // can't be decoded.
            original = encoded(u"; "_s, "UTF-16LE", "\xFF\xFE") + QByteArray("\x3D\xD8", 2) +
                       encoded(u"\r\n"_s + QString::fromLatin1(settings), "UTF-16LE");
            break;
        case Unreadable::OddUtf16:
            // One extra byte makes the length odd, so it can't be whole UTF-16 units.
            original = encoded(QString::fromLatin1(settings), "UTF-16LE") + '\n';
            break;
        }
        // The unreadable-permission file was already written before its read bit was removed.
        if (kind != Unreadable::NoReadPermission && !original.isEmpty())
            writeFile(m_path, original);
        const ino_t inode = inodeOf(m_path);

        IniFile ini(m_path);
        // An unreadable file reads as missing: the default 5 comes back.
        QCOMPARE(ini.readInteger(u"AutoUpdate"_s, u"Period"_s, 5), 5);
        try {
            // A write must throw and leave the file alone. Writing would mean replacing contents
            // it could not read.
            ini.writeInteger(u"AutoUpdate"_s, u"Active"_s, 1);
            QFAIL("the write should have failed");
        } catch (const SettingsError& e) {
            QCOMPARE(e.message(), u"Unable to write to "_s + m_path);
        }
        // Same inode, so the path was not replaced.
        QCOMPARE(inodeOf(m_path), inode);
        switch (kind) {
        case Unreadable::NoReadPermission:
            // Restores read permission so later tests can read and remove the file.
            QVERIFY(QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
            break;
        // Closes the socket, then falls through to the same check as the FIFO: neither became a
        // regular file.
        case Unreadable::Socket:
            ::close(fd);
            [[fallthrough]];
        case Unreadable::Fifo:
            QVERIFY(!QFileInfo(m_path).isFile());
            break;
        case Unreadable::LinkToDevice:
            // The link still points at /dev/zero.
            QCOMPARE(QFileInfo(m_path).symLinkTarget(), u"/dev/zero"_s);
            break;
        default:
            break;
        }
        if (!original.isEmpty())
            QCOMPARE(readFile(m_path), original);
    }

    void replacementKeepsPermissionsAndOwner_data()
    {
        QTest::addColumn<uint>("mode");
        // Covers a read-only file and a file with the set-group-ID bit, beyond plain modes.
        QTest::newRow("read-only") << 0444u;
        QTest::newRow("owner only") << 0600u;
        QTest::newRow("group may write") << 0664u;
        QTest::newRow("set-group-ID") << 02640u;
    }

    void replacementKeepsPermissionsAndOwner()
    {
        QFETCH(uint, mode);
        const QByteArray name = QFile::encodeName(m_path);
        writeFile(m_path, "[Filter]\nCy=USD\n");
        // Run by root, the program may rewrite a user's file: it stays the user's.
        const bool root = ::geteuid() == 0;
        constexpr uid_t kNobody = 65534;
        if (root)
            QCOMPARE(::chown(name.constData(), kNobody, kNobody), 0);
        QCOMPARE(::chmod(name.constData(), mode), 0);
        const struct stat before = statusOf(m_path);
        // Checks that chmod took every bit, set-group-ID included.
        QCOMPARE(before.st_mode & 07777, mode);

        IniFile ini(m_path);
        ini.writeString(u"Filter"_s, u"Cy"_s, u"Руб"_s);
        QCOMPARE(readFile(m_path), QByteArray("[Filter]\nCy=Руб\n"));
        const struct stat after = statusOf(m_path);
        QVERIFY(after.st_ino != before.st_ino); // replaced, not rewritten in place
        QCOMPARE(after.st_mode & 07777, mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
    }

    void interruptedWriteLeavesTheOldFileWhole()
    {
        // A write cut short part way (here by the file size limit) leaves the old file whole and
        // no partial copy beside it: the file is replaced, never rewritten in place. A rewrite in
        // place would leave a cut file, and a reader of the old file would see the new text.
        writeFile(m_path, "; заметки\n[Filter]\nCy=Руб\nKeywords=php\n");
        const QByteArray old = readFile(m_path);
        IniFile ini(m_path);
        const auto folderFiles = [this] {
            return QDir(m_dir.path()).entryList({u"Kestrova.ini*"_s}, QDir::Files | QDir::Hidden);
        };
        // Each 'к' is two bytes in UTF-8.
        const QString longValue(2000, u'к'); // 4000 bytes, within the 2047 characters read
        {
            // The limit lets the file grow by only 100 bytes, so writing the 4000-byte value fails
            // part way. The limit is lifted when the scope ends.
            const FileSizeLimit limit(rlim_t(old.size()) + 100);
            QVERIFY(limit.isSet());
            QVERIFY_THROWS_EXCEPTION(SettingsError, ini.writeString(u"Filter"_s, u"Keywords"_s, longValue));
        }
        QCOMPARE(readFile(m_path), old);
        // No temporary file is left beside the settings file.
        QCOMPARE(folderFiles(), QStringList{u"Kestrova.ini"_s});

        // Opened before the write. After the replacement, this reader still sees the old inode's
        // bytes.
        QFile reader(m_path);
        QVERIFY(reader.open(QIODevice::ReadOnly));
        const ino_t inode = inodeOf(m_path);
        ini.writeString(u"Filter"_s, u"Keywords"_s, longValue);
        // A new inode, so the file was replaced rather than rewritten in place.
        QVERIFY(inodeOf(m_path) != inode);
        QCOMPARE(reader.readAll(), old);
        QCOMPARE(ini.readString(u"Filter"_s, u"Keywords"_s, QString()), longValue);
        QCOMPARE(folderFiles(), QStringList{u"Kestrova.ini"_s});
    }

    void eachSaveReplacesTheFileOnce_data()
    {
        QTest::addColumn<Save>("save");
        QTest::newRow("main window") << Save::MainWindow;
        QTest::newRow("auto-update") << Save::AutoUpdate;
        QTest::newRow("version notice") << Save::VersionNotice;
    }

    void eachSaveReplacesTheFileOnce()
    {
        QFETCH(Save, save);
        IniFile ini(m_path);
        const int before = IniFile::replaceCount();
        switch (save) {
        case Save::MainWindow:
            saveMainWindow(ini, SavedFilter{}, QDate(2026, 1, 2), WindowPlacement{}, ListOrders{});
            break;
        case Save::AutoUpdate:
            saveAutoUpdate(ini, AutoUpdateSettings{});
            break;
        case Save::VersionNotice:
            saveVersionNotice(ini, VersionNotice{u"1.4"_s, u"a\r\nb"_s, u"p"_s, {}}, QDate(2026, 1, 2));
            break;
        }
        // Each save writes several keys but replaces the file exactly once.
        QCOMPARE(IniFile::replaceCount() - before, 1);
    }

    void batchAppliesItsWritesInOrder()
    {
        writeFile(m_path, "[Filter]\nCy=USD\n");
        IniFile ini(m_path);
        IniFile::Changes changes;
        changes.setString(u"Filter"_s, u"Cy"_s, u"Руб"_s);
        changes.setInteger(u"WindowPos"_s, u"Width"_s, 800);
        changes.setBool(u"Filter"_s, u"ZeroCost"_s, false);
        changes.setDate(u"NewVersion"_s, u"LastUpdate"_s, QDate(2026, 3, 4));
        changes.setInteger(u"WindowPos"_s, u"Width"_s, 900);
        ini.write(changes);
        // Writes apply in the order given, so the later Width of 900 wins over 800. New sections
        // appear in the order first touched. A bool is written as 0 and a date as dd.MM.yyyy.
        QCOMPARE(readFile(m_path), QByteArray("[Filter]\nCy=Руб\nZeroCost=0\n\n[WindowPos]\nWidth=900\n\n"
                                              "[NewVersion]\nLastUpdate=04.03.2026\n"));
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
            // The error message names the full path that could not be written.
            QCOMPARE(e.message(), u"Unable to write to "_s + path);
        }
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
