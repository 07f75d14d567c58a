// disctool as scripts drive it: its JSON, file names and exit codes.

#include "platform/adapters/Gbk.h"
#include "support/DiscFixture.h"

#include <QDir>
#include <QDirIterator>
#include <functional>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <fstream>
#include <unistd.h>

namespace {

// The outcome of one disctool run: its exit code and what it wrote to standard output and standard
// error, kept apart so a test can require JSON on one and a message on the other.
struct Run {
    int code;
    QByteArray out, err;
};

// Starts the built tool with `args`, waits up to 60 seconds, then reads both channels whole; the
// tests compare exit codes 0, 1 and 2 and parse `out` as JSON.
Run disctool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(DISCTOOL_BIN), args);
    p.waitForFinished(60000);
    return { p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError() };
}

// A file the test must read but cannot stops the whole test program with qFatal, since the callers
// go on to change or compare the bytes and have no way to report a failure.
QByteArray read(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("the test cannot read %s", qPrintable(path));
    return f.readAll();
}

// One planted fault in a copy of the demo disc, and the problem it must give.
struct Fault {
    // The row name the data-driven test shows.
    const char* what;
    // Changes a fresh copy of the demo disc, given the copy's folder.
    std::function<void(const QString& disc)> plant;
    // "error" or "warning": it is matched against each problem's severity, and "error" also means
    // the run must exit 1 (0 for a warning).
    const char* severity;
    // Path relative to the disc, compared as the JSON reports it.
    const char* file;
    int line; // 0: none
    // A piece of text the problem's message must contain, not the whole message.
    const char* says;
};

// Replaces only the first occurrence of `from`. For example, "\r\nEBOOK\r\n" to "\r\nEBOOK \r\n"
// alters one button's command and leaves any later EBOOK as it is, unlike
// QByteArray::replace(before, after), which changes all of them.
QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to)
{
    return bytes.replace(bytes.indexOf(from), from.size(), to);
}

// Reads the whole file, passes the bytes through `change` and writes the result back; writeFile
// fails the test if the write does not complete.
void edit(const QString& path, const std::function<QByteArray(QByteArray)>& change) { writeFile(path, change(read(path))); }

// One row per fault. The test copies the demo disc fresh for each row, so faults never add up. The
// expected line numbers are lines of the demo disc's files as they are shipped.
const Fault Faults[] = {
    { "a missing picture", [](const QString& d) { QFile::remove(d + "/BGPIC/exit.jpg"); }, "error", "BGPIC/exit.jpg", 0, "missing" },
    { "a hover picture of another size",
      [](const QString& d) {
          // A picture that decodes, but at 400x300. The message must name that size, so the check
          // has to read the picture's dimensions and not only confirm that it decodes.
          QImage small(400, 300, QImage::Format_RGB32);
          small.fill(Qt::red);
          small.save(d + "/BGPIC/oemhover.jpg", "JPG");
      },
      "error", "BGPIC/oemhover.jpg", 0, "400x300" },
    { "a picture that does not decode", [](const QString& d) { writeFile(d + "/BGPIC/soft.jpg", "not a picture"); }, "error",
      "BGPIC/soft.jpg", 0, "does not decode" },
    { "a blank line at the end of a button map",
      [](const QString& d) { edit(d + "/pubcd/2002.brf", [](QByteArray b) { return b + "\r\n"; }); }, "error", "pubcd/2002.brf", 45,
      "loading stops" },
    { "a button outside the screen",
      [](const QString& d) { edit(d + "/pubcd/2002.brf", [](QByteArray b) { return replaced(b, "[Button1]\r\n100", "[Button1]\r\n700"); }); },
      "error", "pubcd/2002.brf", 4, "not inside" },
    { "a command with a trailing blank",
      [](const QString& d) { edit(d + "/pubcd/2002.brf", [](QByteArray b) { return replaced(b, "\r\nEBOOK\r\n", "\r\nEBOOK \r\n"); }); },
      "error", "pubcd/2002.brf", 8, "never matches" },
    { "a lower-case command on the partner menu",
      [](const QString& d) { edit(d + "/pubcd/oem.brf", [](QByteArray b) { return replaced(b, "\r\nHOME\r\n", "\r\nhome\r\n"); }); },
      "error", "pubcd/oem.brf", 0, "never matches" },
    { "an unknown command",
      [](const QString& d) { edit(d + "/pubcd/2002.brf", [](QByteArray b) { return replaced(b, "\r\nEBOOK\r\n", "\r\nMAGAZINE\r\n"); }); },
      "warning", "pubcd/2002.brf", 8, "not one this menu knows" },
    { "more buttons than the count",
      [](const QString& d) { edit(d + "/pubcd/2002.brf", [](QByteArray b) { return replaced(b, "]\r\n6\r\n", "]\r\n5\r\n"); }); },
      "warning", "pubcd/2002.brf", 2, "count is 5" },
    { "overlapping buttons",
      [](const QString& d) { edit(d + "/pubcd/2002.brf", [](QByteArray b) { return replaced(b, "[Button2]\r\n440\r\n220", "[Button2]\r\n110\r\n225"); }); },
      "warning", "pubcd/2002.brf", 0, "overlaps button 1" },
    { "an index line whose page does not exist",
      [](const QString& d) { edit(d + "/DATA/2002/2002.znt", [](QByteArray b) { return b + "2002rj999;nothing here\r\n"; }); },
      "error", "DATA/2002/2002.znt", 31, "2002rj999.htm does not exist" },
    { "an index line without a semicolon",
      [](const QString& d) {
          // Appends a row that is only a page name, with no separator before a title.
          edit(d + "/DATA/2001/2001.znt", [](QByteArray b) { return b + "2001rj001\r\n"; });
      },
      "warning", "DATA/2001/2001.znt", 0, "has no" },
    { "a duplicate title",
      [](const QString& d) {
          edit(d + "/DATA/2000/2000.znt", [](QByteArray b) { return b + "2000rj002;" + b.mid(b.indexOf(';') + 1, b.indexOf('\r') - b.indexOf(';') - 1) + "\r\n"; });
      },
      "warning", "DATA/2000/2000.znt", 0, "has the title of line 1" },
    { "a broken link in a page",
      [](const QString& d) {
          // Inserts a link to a page that does not exist in front of the page's closing body tag
          // (replace with two byte arrays changes every occurrence).
          edit(d + "/DATA/1999/htm/99rj002.htm", [](QByteArray b) { return b.replace("</body>", "\n<p><a href=\"gone.htm\">x</a></p></body>"); });
      },
      "warning", "DATA/1999/htm/99rj002.htm", 0, "gone.htm" },
    { "music that is not MP3", [](const QString& d) { writeFile(d + "/BGMUSIC/BgMusic.mp3", QByteArray(5000, 'x')); }, "error",
      "BGMUSIC/BgMusic.mp3", 0, "does not decode" },
    { "a year's first page missing",
      [](const QString& d) {
          // Gone from the index too: only the year link still opens it.
          QFile::remove(d + "/DATA/2001/htm/rj001.htm");
          // Drops the index's first line, everything up to and including its first '\n'.
          edit(d + "/DATA/2001/2001.znt", [](QByteArray b) { return b.mid(b.indexOf('\n') + 1); });
      },
      "error",
      "DATA/2001/htm/rj001.htm", 0, "when its year is chosen" },
    { "a game without its picture", [](const QString& d) { QFile::remove(d + "/sgame/pp/ttpro.jpg"); }, "warning",
      "sgame/pp/ttpro.jpg", 0, "missing" },
    { "names differing only in case", [](const QString& d) { QFile::copy(d + "/BGPIC/main.jpg", d + "/BGPIC/MAIN.JPG"); },
      "warning", "BGPIC/MAIN.JPG", 0, "letter case" },
};

// The text of every file outside a disc that a disc names: it must never be
// read, so it never appears in any output.
const QByteArray Token = "qzxcanarytoken";

// Copies the contents of the demo disc into `to`, hidden files included. The "/." source makes cp
// fill `to` itself instead of creating a subfolder named after the source.
void copyDemoDisc(const QString& to)
{
    QDir().mkpath(to);
    QProcess::execute("cp", { "-r", QStringLiteral(DEMO_DISC_DIR) + "/.", to });
}

// A symbolic link `name` holding `target` as given (relative or not).
void link(const QString& target, const QString& name)
{
    // The target is stored exactly as given. A relative target resolves against the link's own
    // folder, so "2002" placed in DATA/ means DATA/2002. QVERIFY fails the test and returns from
    // this function if the link cannot be made.
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()) == 0);
}

// Removes a folder whose names need not be UTF-8, which QTemporaryDir cannot.
struct RemovedAtEnd {
    // The folder removed by the destructor.
    QString path;
    // "--" keeps a path that starts with '-' from being read as an option. In the leak test this
    // object is declared after the QTemporaryDir, so it is destroyed first and rm runs before
    // QTemporaryDir tries its own removal.
    ~RemovedAtEnd() { QProcess::execute("rm", { "-rf", "--", path }); }
};

// Reads the whole file and writes it back with `bytes` added at the end. With CRLF rows this makes
// the appended row the file's next line.
void append(const QString& path, const QByteArray& bytes) { writeFile(path, read(path) + bytes); }

// `href` is raw bytes, so GBK names, percent escapes and control bytes reach the page unchanged.
void addLink(const QString& page, const QByteArray& href)
{
    // Adds a paragraph holding one anchor in front of each closing body tag.
    edit(page, [&](QByteArray b) { return b.replace("</body>", "\n<p><a href=\"" + href + "\">x</a></p></body>"); });
}

// Every name below `dir` with what it holds (a file's bytes, a link's
// target), links not followed: what a refused command may not have touched.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    // Keyed by path relative to `dir`; QMap keeps the keys sorted, so two snapshots compare equal
    // only if they hold the same names with the same contents.
    QMap<QString, QByteArray> all;
    // Without QDirIterator::FollowSymlinks the iteration does not descend through a link into the
    // folder it names. Hidden and System widen the listing past plain visible files.
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    // Walks every entry below `dir`, subfolders included.
    while (it.hasNext()) {
        // Each entry is examined without being opened.
        const QFileInfo info(it.next());
        // isSymLink is tested first because isDir and read() follow links. Otherwise a link to a
        // folder would be recorded as "folder", and a link to a file as its target's bytes.
        all[QDir(dir).relativeFilePath(info.filePath())] = info.isSymLink() ? "link to " + QFile::encodeName(info.symLinkTarget())
            : info.isDir()                                                   ? QByteArray("folder")
                                                                             : read(info.filePath());
    }
    // Comparing two of these maps shows whether anything was created, removed or changed below
    // `dir`.
    return all;
}

// QDir sorts by name by default, so the tests can compare the result with lists given in
// alphabetical order.
QStringList namesIn(const QString& dir) { return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System); }

// Where `disctool index` is asked to write, and may not: the command, and
// what its message says. `outside` holds the disc (outside/disc) and a
// folder, outside/canary, that must stay as it is.
struct Refusal {
    // The row name.
    const char* what;
    // Sets up the links or folders in the disc and in `outside`, and returns disctool's arguments.
    std::function<QStringList(const QString& disc, const QString& outside)> plant;
    // Text that standard error must contain.
    const char* says;
};

// Each row either plants a symbolic link on the write path or names an --out that is not the
// tool's own. In the test, outside/canary is dressed as an earlier index, so writing or clearing
// it would show up in the snapshot.
const Refusal Refusals[] = {
    { "DATA/fulltext links to a folder outside the disc",
      [](const QString& d, const QString& o) {
          // An absolute link from the index folder to outside/canary: writing the index through it
          // would write outside the disc.
          link(o + "/canary", d + "/DATA/fulltext");
          return QStringList { "index", d };
      },
      "leads outside the disc" },
    { "DATA/fulltext links to a folder on the disc",
      [](const QString& d, const QString&) {
          // A relative link that resolves to DATA/2002, on the disc. It is refused all the same,
          // because the index folder is a link at all.
          link("2002", d + "/DATA/fulltext");
          return QStringList { "index", d };
      },
      "DATA/fulltext is a symbolic link" },
    { "DATA links to a folder on the disc",
      [](const QString& d, const QString&) {
          // DATA is renamed and replaced by a link to it. The disc reads as before, but the index
          // path now passes through a link.
          QDir().rename(d + "/DATA", d + "/DATA.real");
          // Relative target, so the link resolves beside itself, on the disc.
          link("DATA.real", d + "/DATA");
          return QStringList { "index", d };
      },
      "/DATA is a symbolic link" },
    { "--out is a link",
      [](const QString& d, const QString& o) {
          // outside/link leads to the canary folder, and --out names the link itself.
          link(o + "/canary", o + "/link");
          // Returns the arguments that ask disctool to index into the link.
          return QStringList { "index", d, "--out", o + "/link" };
      },
      "/link is a symbolic link" },
    { "--out lies below a link",
      [](const QString& d, const QString& o) {
          // The same link, but --out names a path below it, so the link is one of --out's parents
          // and not --out itself.
          link(o + "/canary", o + "/link");
          // Returns the arguments that name that path below the link.
          return QStringList { "index", d, "--out", o + "/link/index" };
      },
      "/link is a symbolic link" },
    { "--out is a folder of other files",
      [](const QString& d, const QString& o) { return QStringList { "index", d, "--out", o + "/canary" }; },
      "not a full-text index" },
};

// A disc path that leads outside the disc, planted in a copy of the demo
// disc (outside/disc, beside outside/canary.htm), and the problem `disctool
// check` must report for it; `says` null: none, the path stays on the disc.
struct Leak {
    // The row name.
    const char* what;
    // Plants the path in a copy of the demo disc at outside/disc, beside outside/canary.htm.
    std::function<void(const QString& disc, const QString& outside)> plant;
    // Path of the reported file, relative to the disc.
    const char* file;
    int line; // 0: any
    // Text the error's message must contain.
    const char* says;
};

const Leak Leaks[] = {
    { "an index row climbing above the disc",
      [](const QString& d, const QString&) { append(d + "/DATA/2002/2002.znt", "..\\..\\..\\..\\canary;x\r\n"); },
      "DATA/2002/2002.znt", 31, "leads outside the disc" },
    // A row's page is named below its year's folder, as the browser opens
    // it: an absolute name is a name there, and read as one it would be the canary.
    { "an index row with an absolute path",
      [](const QString& d, const QString& o) { append(d + "/DATA/2002/2002.znt", QFile::encodeName(o) + "/canary;x\r\n"); },
      "DATA/2002/2002.znt", 31, "does not exist" },
    { "an index row naming a link to outside",
      [](const QString& d, const QString& o) {
          // A link named like one of the year's pages, leading to the canary page outside the
          // disc.
          link(o + "/canary.htm", d + "/DATA/2002/htm/2002rj050.htm");
          // The index row names the link's page name, so following the row would read outside the
          // disc.
          append(d + "/DATA/2002/2002.znt", "2002rj050;x\r\n");
      },
      "DATA/2002/2002.znt", 31, "leads outside the disc" },
    { "an index file that is a link to outside",
      [](const QString& d, const QString& o) {
          // The outside index holds one row whose title is the token, so reading it would put the
          // token into check's output.
          writeFile(o + "/canary.znt", "2002rj001;" + Token + "\r\n");
          // The disc's own index file is removed so a link can take its name.
          QFile::remove(d + "/DATA/2002/2002.znt");
          // The disc's index file is now a link to the outside index.
          link(o + "/canary.znt", d + "/DATA/2002/2002.znt");
      },
      "DATA/2002/2002.znt", 0, "leads outside the disc" },
    { "a picture that is a link to outside",
      [](const QString& d, const QString& o) {
          // The disc's picture is removed so a link can take its name.
          QFile::remove(d + "/BGPIC/exit.jpg");
          // The picture's name now leads to a file outside the disc.
          link(o + "/canary.htm", d + "/BGPIC/exit.jpg");
      },
      "BGPIC/exit.jpg", 0, "leads outside the disc" },
    { "a link climbing above the disc",
      [](const QString& d, const QString&) { addLink(d + "/DATA/1999/htm/99rj002.htm", "../../../../canary.htm"); },
      "DATA/1999/htm/99rj002.htm", 0, "leads outside the disc" },
    { "a link to the computer's own files",
      [](const QString& d, const QString& o) { addLink(d + "/DATA/1999/htm/99rj002.htm", QUrl::fromLocalFile(o + "/canary.htm").toEncoded()); },
      "DATA/1999/htm/99rj002.htm", 0, "leads outside the disc" },
    { "a link to a link to outside",
      [](const QString& d, const QString& o) {
          // out.htm sits in the page's own folder but is a link to the canary page outside.
          link(o + "/canary.htm", d + "/DATA/1999/htm/out.htm");
          // The page links to out.htm by a relative name, which looks like a path on the disc
          // until the link at its end is resolved.
          addLink(d + "/DATA/1999/htm/99rj002.htm", "out.htm");
      },
      "DATA/1999/htm/99rj002.htm", 0, "leads outside the disc" },
    { "a link from the disc's top", [](const QString& d, const QString&) { addLink(d + "/DATA/1999/htm/99rj002.htm", "/DATA/1999/htm/99rj001.htm"); },
      "DATA/1999/htm/99rj002.htm", 0, nullptr },
    { "an index row naming a link that stays on the disc",
      [](const QString& d, const QString&) {
          // A relative link to a sibling page stays on the disc, so no problem may be reported.
          link("2002rj001.htm", d + "/DATA/2002/htm/2002rj051.htm");
          append(d + "/DATA/2002/2002.znt", "2002rj051;x\r\n");
      },
      "DATA/2002/2002.znt", 31, nullptr },
    { "an index row naming a page in code page 936",
      [](const QString& d, const QString&) {
          // The page name as GBK bytes.
          const QByteArray name = "\xB2\xE2\xCA\xD4"; // 测试, not UTF-8
          // The page is written through std::ofstream because toStdString keeps the bytes exactly
          // and no QString can hold them.
          std::ofstream((QFile::encodeName(d) + "/DATA/2002/htm/" + name + ".htm").toStdString()) << "<p>x</p>";
          // The index row names the page by the same bytes; the check must find it and report
          // nothing.
          append(d + "/DATA/2002/2002.znt", name + ";x\r\n");
      },
      "DATA/2002/2002.znt", 31, nullptr },
};

// Text on a disc that would drive a terminal if printed as it is.
struct Escape {
    // The row name.
    const char* what;
    // Puts bytes that a terminal would act on into text that check prints.
    std::function<void(const QString& disc)> plant;
};

// Each row makes check report something that contains control bytes. The test then requires every
// output to be free of them while the plain text still shows them as "\x" escapes.
const Escape Escapes[] = {
    { "escape sequences in an index row's page name",
      [](const QString& d) { append(d + "/DATA/2002/2002.znt", "\x1b]0;owned\x07\x1b[2J;x\r\n"); } },
    { "a tab and a delete in an index row's page name", [](const QString& d) { append(d + "/DATA/2002/2002.znt", "a\tb\x7f;x\r\n"); } },
    { "an escape sequence in file names",
      [](const QString& d) {
          // Two names that differ only in the case of x and X, so the letter-case warning reports
          // them and the escape bytes reach the output.
          writeFile(d + "/BGPIC/\x1b[2Jx.jpg", "x");
          // The same name in the other case.
          writeFile(d + "/BGPIC/\x1b[2JX.jpg", "x");
      } },
    { "a C1 control in file names",
      [](const QString& d) {
          // U+009B is the C1 control sequence introducer, which appears as C2 9B in UTF-8. Again
          // two names differ only in case, so they are printed.
          writeFile(d + QStringLiteral("/BGPIC/\u009b2Jx.jpg"), "x");
          // The same name in the other case.
          writeFile(d + QStringLiteral("/BGPIC/\u009b2JX.jpg"), "x");
      } },
    { "an escape sequence in a link", [](const QString& d) { addLink(d + "/DATA/1999/htm/99rj002.htm", "\x1b[2Jgone.htm"); } },
};

// Whether text holds a control character: C0 but the line ends between
// problems, DEL, or C1 (as UTF-8).
bool holdsControls(const QByteArray& text)
{
    // Scans the text byte by byte.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Read unsigned so that bytes above 0x7f compare as numbers from 128 to 255.
        const auto c = static_cast<unsigned char>(text[i]);
        // At the last byte `next` is 0, so a lone trailing C2 is not counted.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        // Tab and '\r' count as controls; only '\n' is allowed. For example "\xc2\x9b" is caught,
        // while "\xc2\xa0" (no-break space) is not.
        if ((c < 0x20 && c != '\n') || c == 0x7f || (c == 0xc2 && next >= 0x80 && next <= 0x9f))
            return true;
    }
    // No control byte in the text.
    return false;
}

} // namespace

// The test cases for disctool. `m_dir` is one temporary folder shared by every case; the cases
// that use it write under names of their own.
class DisctoolTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    // The unmodified demo disc must be free of problems, and a path that does not exist must be
    // refused.
    void checkFindsNothingOnTheDemoDisc()
    {
        // Checks the shipped disc in place; check reads the disc and writes nothing to it.
        Run r = disctool({ "check", QStringLiteral(DEMO_DISC_DIR), "--json" });
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o["errors"].toInt(), 0);
        QCOMPARE(o["warnings"].toInt(), 0);
        // A positive link count shows the links were actually followed, so the zero counts mean
        // something.
        QVERIFY(o["checked"].toObject()["links"].toInt() > 0);
        // A missing disc exits 2, distinct from 1 for a disc with errors.
        QCOMPARE(disctool({ "check", m_dir.filePath("none") }).code, 2);
    }

    // Builds an index in a copy of the demo disc, then searches it and checks the fields a script
    // reads from each result.
    void indexAndSearchPrintWhatTheBrowserFinds()
    {
        QTemporaryDir disc, cache;
        // Indexing writes DATA/fulltext into the disc, so a copy is used.
        QVERIFY(QProcess::execute("cp", { "-r", QStringLiteral(DEMO_DISC_DIR) + "/.", disc.path() }) == 0);
        // An empty cache folder makes it possible to show afterwards that the search built nothing
        // there.
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        Run built = disctool({ "index", disc.path() });
        QCOMPARE(built.code, 0);
        // 168 is the number of pages on the demo disc.
        QVERIFY2(built.out.startsWith("indexed 168 pages (0 listed but missing"), built.out.constData());
        // The stamp file inside DATA/fulltext marks the index that was written.
        QVERIFY(QFile::exists(disc.filePath("DATA/fulltext/stamp")));
        // --limit caps the results listed, not `total`.
        Run r = disctool({ "search", disc.path(), QStringLiteral("打印机"), "--limit", "2" });
        QCOMPARE(r.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        // `total` counts every match, which may exceed the limit.
        QVERIFY(o["total"].toInt() >= 2);
        const QJsonArray results = o["results"].toArray();
        QCOMPARE(results.size(), 2);
        const QJsonObject first = results[0].toObject();
        // The demo disc's years run from 1998 to 2002.
        QVERIFY(first["year"].toInt() >= 1998 && first["year"].toInt() <= 2002);
        // `page` is a path relative to the disc.
        QVERIFY(QFile::exists(disc.filePath(first["page"].toString())));
        QVERIFY(first["title"].toString().contains(QStringLiteral("打印机")));
        // The snippet marks each match with 【】.
        QVERIFY(first["snippet"].toString().contains(QStringLiteral("【打印机】")));
        // The shipped index was used: nothing was built in the cache.
        QVERIFY(QDir(cache.path()).isEmpty());
        // A limit of 0 is refused as bad input.
        QCOMPARE(disctool({ "search", disc.path(), "x", "--limit", "0" }).code, 2);
        // Keeps later cases from inheriting this case's cache folder.
        qunsetenv("XDG_CACHE_HOME");
    }

    // cache lists what the program keeps, by kind, and --clear empties it
    // of all that, leaving what is not the program's.
    void cacheListsAndClearsWhatTheProgramKeeps()
    {
        // Fakes a cache in an empty folder.
        QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        // Everything the program keeps lies below "discfront".
        const QString top = cache.filePath("discfront");
        // Kinds are recognised by layout: images/<key>/, trees/<name>/, and a folder with a
        // discfront-fulltext stamp counts as an index. "notours" has no stamp.
        QVERIFY(QDir().mkpath(top + "/images/00aa") && QDir().mkpath(top + "/trees/game") && QDir().mkpath(top + "/ab12")
                && QDir().mkpath(top + "/notours"));
        writeFile(top + "/images/00aa/disc.iso", QByteArray(100000, 'i'));
        writeFile(top + "/trees/game/GAME.EXE", "MZ");
        writeFile(top + "/ab12/stamp", "discfront-fulltext 2\nab12\n");
        const Run listed = disctool({ "cache" });
        QCOMPARE(listed.code, 0);
        for (const char* line : { "image", "tree", "index" })
            QVERIFY2(listed.out.contains(line), listed.out.constData());
        // One image, one tree and one index make 3 entries. The budget shown is the tool's own
        // figure.
        QVERIFY2(listed.out.contains("3 entries, budget 8192 MiB"), listed.out.constData());
        QVERIFY(!listed.out.contains("notours"));
        const Run cleared = disctool({ "cache", "--clear" });
        QCOMPARE(cleared.code, 0);
        QVERIFY2(cleared.out.contains("0 entries"), cleared.out.constData());
        // --clear removes each kind it recognised.
        QVERIFY(!QFile::exists(top + "/images/00aa") && !QFile::exists(top + "/ab12"));
        // The folder that is not the program's is left in place.
        QVERIFY(QFile::exists(top + "/notours"));
        // An unknown option exits 2.
        QCOMPARE(disctool({ "cache", "--all" }).code, 2);
        qunsetenv("XDG_CACHE_HOME");
    }

    // A page whose name is GBK bytes (键盘.htm, as a Chinese disc names
    // them) is found by check and shown by search as Chinese; an image of the
    // same disc counts the same and finds the same pages, and its index is
    // written beside the image, never into it.
    void gbkNamesAndImagesAreTheDiscsToo()
    {
        // One disc as a folder and, where xorriso exists, the same disc as an ISO image; the two
        // must check and search the same.
        QTemporaryDir disc, work;
        copyDemoDisc(disc.path());
        // GBK bytes for the page name.
        const QByteArray name = platform::toGbk(QStringLiteral("键盘"));
        {
            // The name's bytes as they are: they are not UTF-8, so no QString holds them.
            std::ofstream page((QFile::encodeName(disc.filePath("DATA/2002/htm/")) + name + ".htm").toStdString(),
                               std::ios::binary);
            // The page text is GBK as well, as on a Chinese disc.
            page << platform::toGbk(QStringLiteral("<p>独一无二的键盘测试页</p>")).toStdString();
            QVERIFY(page.good());
        }
        // The index row names the page by its GBK bytes and gives a GBK title.
        append(disc.filePath("DATA/2002/2002.znt"), name + ";" + platform::toGbk(QStringLiteral("键盘的故事")) + "\r\n");
        qputenv("XDG_CACHE_HOME", work.filePath("cache").toUtf8());
        // Without xorriso only the folder is tested.
        QStringList discs { disc.path() };
        if (!QStandardPaths::findExecutable("xorriso").isEmpty()) {
            const QString image = work.filePath("disc.iso");
            // Joliet and Rock Ridge names; -input-charset GBK tells xorriso how to read the name
            // bytes.
            QCOMPARE(QProcess::execute("xorriso", { "-as", "mkisofs", "-quiet", "-J", "-R", "-input-charset", "GBK", "-o",
                                                    image, disc.path() }),
                     0);
            discs << image;
        }
        QList<QJsonObject> checked, found;
        for (const QString& d : discs) {
            Run check = disctool({ "check", d, "--json" });
            QVERIFY2(check.code == 0, check.out.constData());
            checked << QJsonDocument::fromJson(check.out).object()["checked"].toObject();
            Run search = disctool({ "search", d, QStringLiteral("独一无二") });
            QCOMPARE(search.code, 0);
            const QJsonArray results = QJsonDocument::fromJson(search.out).object()["results"].toArray();
            QCOMPARE(results.size(), 1);
            found << results[0].toObject();
            // The GBK name is reported as Chinese text in the JSON.
            QCOMPARE(found.last()["page"].toString(), QStringLiteral("DATA/2002/htm/键盘.htm"));
        }
        if (discs.size() == 2) {
            // The image gives the same check counts as the folder.
            QCOMPARE(checked[1], checked[0]);
            // The image finds the same page as the folder.
            QCOMPARE(found[1], found[0]);
            // The image's bytes before indexing, to prove it is not modified.
            const QByteArray before = read(discs[1]);
            Run index = disctool({ "index", discs[1] });
            QVERIFY2(index.code == 0, index.err.constData());
            // The index of an image goes into "<image>.fulltext" next to it.
            QVERIFY(QFile::exists(discs[1] + ".fulltext/stamp"));
            // The image's bytes are unchanged after indexing.
            QCOMPARE(read(discs[1]), before);
        }
        qunsetenv("XDG_CACHE_HOME");
    }

    // A page named in GBK may be linked by its GBK bytes as the page writes
    // them, by those bytes escaped, or by its name escaped as UTF-8 (as a
    // browser writes it): the view opens each, so check counts each as found.
    // A link to a page that is not there is still reported.
    void checkFollowsLinksToGbkNamesAsTheViewDoes()
    {
        // Four links that reach the GBK page and one that does not.
        QTemporaryDir disc;
        copyDemoDisc(disc.path());
        const QByteArray name = platform::toGbk(QStringLiteral("键盘"));
        {
            std::ofstream page((QFile::encodeName(disc.filePath("DATA/2002/htm/")) + name + ".htm").toStdString(), std::ios::binary);
            page << "<p>x</p>";
            QVERIFY(page.good());
        }
        const QString from = disc.filePath("DATA/2002/htm/2002rj001.htm");
        // The raw GBK bytes, as a page writes them.
        addLink(from, name + ".htm");
        // The same GBK bytes, percent-escaped.
        addLink(from, name.toPercentEncoding() + ".htm");
        // The Chinese name escaped as UTF-8.
        addLink(from, QStringLiteral("键盘").toUtf8().toPercentEncoding() + ".htm");
        // An absolute path from the disc's top.
        addLink(from, "/DATA/2002/htm/" + name + ".htm");
        // A GBK name that no file has.
        addLink(from, platform::toGbk(QStringLiteral("缺页")) + ".htm");
        Run r = disctool({ "check", disc.path(), "--json" });
        // Exit 0: a missing link target is a warning, not an error.
        QVERIFY2(r.code == 0, r.out.constData());
        QStringList said;
        for (const QJsonValue& v : QJsonDocument::fromJson(r.out).object()["problems"].toArray())
            if (v.toObject()["file"] == QLatin1String("DATA/2002/htm/2002rj001.htm"))
                said << v.toObject()["message"].toString();
        // Only the link to 缺页 may be reported for this page.
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].contains(QStringLiteral("缺页")) && said[0].contains(QStringLiteral("not on the disc")), qPrintable(said[0]));
    }

    // One data row per Faults entry; the row carries its index into Faults.
    void checkNamesEachPlantedFault_data()
    {
        QTest::addColumn<int>("fault");
        for (size_t i = 0; i < std::size(Faults); ++i)
            QTest::newRow(Faults[i].what) << int(i);
    }
    void checkNamesEachPlantedFault()
    {
        // Picks the fault for this row.
        QFETCH(int, fault);
        const Fault& f = Faults[fault];
        QTemporaryDir disc;
        // A fresh copy per row, so one fault never masks another.
        QVERIFY(QProcess::execute("cp", { "-r", QStringLiteral(DEMO_DISC_DIR) + "/.", disc.path() }) == 0);
        f.plant(disc.path());
        Run r = disctool({ "check", disc.path(), "--json" });
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        const bool isError = QByteArray(f.severity) == "error";
        // The exit code follows the fault's severity: 1 for an error, 0 for a warning.
        QCOMPARE(r.code, isError ? 1 : 0);
        bool found = false;
        for (const QJsonValue& v : o["problems"].toArray()) {
            const QJsonObject p = v.toObject();
            // Nothing else may be called an error.
            if (p["severity"] == "error")
                QVERIFY2(isError && p["file"] == f.file, r.out.constData());
            // The expected problem must match on severity, file, line (when one is given) and part
            // of the message.
            found = found
                || (p["severity"] == f.severity && p["file"] == f.file && (f.line == 0 || p["line"].toInt() == f.line)
                    && p["message"].toString().contains(QString::fromUtf8(f.says)));
        }
        QVERIFY2(found, r.out.constData());
    }

    // Parses button map files and prints them as JSON.
    void brfPrintsTheMenusView()
    {
        // One button: a name, four numbers, a command, and a hint in GBK.
        writeFile(m_dir.filePath("ok.brf"), "[BRF INFO]\r\n1\r\nb\r\n1\r\n2\r\n3\r\n4\r\nEBOOK\r\n" + platform::toGbk(QStringLiteral("电子期刊")) + "\r\n");
        Run r = disctool({ "brf", m_dir.filePath("ok.brf") });
        QCOMPARE(r.code, 0);
        // The exact opening text of the output is checked as well, since scripts may match the
        // output as text.
        QVERIFY(r.out.startsWith("{\"count\": 1, \"buttons\": ["));
        const QJsonObject o = QJsonDocument::fromJson(r.out).object();
        QCOMPARE(o["error"].isNull(), true);
        const QJsonObject b = o["buttons"].toArray()[0].toObject();
        QCOMPARE(b["command"].toString(), QStringLiteral("EBOOK"));
        QCOMPARE(b["hint"].toString(), QStringLiteral("电子期刊"));
        // Height is the fourth number of the button.
        QCOMPARE(b["height"].toInt(), 4);

        // A missing file exits 1 and still prints JSON, with an error message.
        r = disctool({ "brf", m_dir.filePath("missing.brf") });
        QCOMPARE(r.code, 1);
        // The error message is compared word for word.
        QCOMPARE(QJsonDocument::fromJson(r.out).object()["error"].toString(),
                 QStringLiteral("Can not create buttons.Check wheather the file exits!"));
        writeFile(m_dir.filePath("bad.brf"), "[BRF INFO]\r\nx\r\n");
        r = disctool({ "brf", m_dir.filePath("bad.brf") });
        // A count that is not a number gives that message and a count of 0.
        QCOMPARE(QJsonDocument::fromJson(r.out).object()["error"].toString(), QStringLiteral("'x' is not a valid integer value"));
        QCOMPARE(QJsonDocument::fromJson(r.out).object()["count"].toInt(), 0);
    }

    // Lists, searches and finds rows of an index file.
    void zntListsSearchesAndFinds()
    {
        // The second title holds a ';', so only the first ';' separates page and title.
        writeFile(m_dir.filePath("y.znt"), platform::toGbk(QStringLiteral("rj001;Linux 入门\r\nrj002;电脑;技巧\r\n")));
        Run r = disctool({ "znt", m_dir.filePath("y.znt") });
        QCOMPARE(r.code, 0);
        // Without options the output is an array of rows.
        const QJsonArray all = QJsonDocument::fromJson(r.out).array();
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[1].toObject()["title"].toString(), QStringLiteral("电脑;技巧"));
        QCOMPARE(all[1].toObject()["page"].toString(), QStringLiteral("rj002"));

        r = disctool({ "znt", m_dir.filePath("y.znt"), "--search", "linux" });
        // The search ignores case, and the row comes back in upper case.
        QCOMPARE(QJsonDocument::fromJson(r.out).object()["rows"].toArray()[0].toString(), QStringLiteral("LINUX 入门"));
        r = disctool({ "znt", m_dir.filePath("y.znt"), "--search", "" });
        // An empty query returns the prompt message, not rows.
        QCOMPARE(QJsonDocument::fromJson(r.out).object()["message"].toString(), QStringLiteral("请输入查询关键字！"));
        r = disctool({ "znt", m_dir.filePath("y.znt"), "--search", "无" });
        // A query with no match returns a message, not an empty list.
        QCOMPARE(QJsonDocument::fromJson(r.out).object()["message"].toString(), QStringLiteral("没有找到相关内容！"));
        r = disctool({ "znt", m_dir.filePath("y.znt"), "--find", "LINUX 入门" });
        // --find needs the exact row text and gives its position from 0.
        QCOMPARE(QJsonDocument::fromJson(r.out).object()["index"].toInt(), 0);
        r = disctool({ "znt", m_dir.filePath("y.znt"), "--find", "nothing" });
        // A row that does not exist gives a null index.
        QVERIFY(QJsonDocument::fromJson(r.out).object()["index"].isNull());

        // A missing index file exits 1.
        r = disctool({ "znt", m_dir.filePath("none.znt") });
        QCOMPARE(r.code, 1);
        // For a missing file the message goes to standard error.
        QCOMPARE(r.err.trimmed(), ("Cannot open file " + m_dir.filePath("none.znt")).toUtf8());
    }

    // Renders the frames of a transition and refuses bad input.
    void renderNamesItsFramesAndRefusesBadInput()
    {
        // Old is black and new is white, so a frame shows which image is on top.
        QImage a(40, 30, QImage::Format_RGB888), b(40, 30, QImage::Format_RGB888);
        a.fill(Qt::black);
        b.fill(Qt::white);
        a.save(m_dir.filePath("old.png"));
        b.save(m_dir.filePath("new.bmp"));
        const QString out = m_dir.filePath("frames");
        // Steps of 20 from 100 down to 0 make six frames, named by sequence number and progress.
        Run r = disctool({ "render", "--old", m_dir.filePath("old.png"), "--new", m_dir.filePath("new.bmp"), "--style", "74",
                           "--step", "20", "--transition", "--reverse", "--out", out });
        QCOMPARE(r.code, 0);
        QCOMPARE(QDir(out).entryList(QDir::Files),
                 (QStringList { "001-p100.png", "002-p080.png", "003-p060.png", "004-p040.png", "005-p020.png", "006-p000.png" }));
        // At progress 100 the frame shows the new image.
        QCOMPARE(QImage(out + "/001-p100.png").pixelColor(5, 5), QColor(Qt::white));
        // At progress 0 the frame shows the old image.
        QCOMPARE(QImage(out + "/006-p000.png").pixelColor(5, 5), QColor(Qt::black));

        // Listed progress values make one frame each, repeats included, numbered in order.
        r = disctool({ "render", "--old", m_dir.filePath("old.png"), "--new", m_dir.filePath("new.bmp"), "--style", "1",
                       "--progress", "50,50,100", "--out", m_dir.filePath("list") });
        QCOMPARE(QDir(m_dir.filePath("list")).entryList(QDir::Files),
                 (QStringList { "001-p050.png", "002-p050.png", "003-p100.png" }));

        QImage small(10, 10, QImage::Format_RGB888);
        small.fill(Qt::red);
        small.save(m_dir.filePath("small.png"));
        // Images of different sizes, a missing image, and a missing --old with a style that is not
        // a number.
        for (const QStringList& bad : { QStringList { "render", "--old", m_dir.filePath("small.png"), "--new", m_dir.filePath("new.bmp"), "--style", "1", "--progress", "5", "--out", out },
                                        QStringList { "render", "--old", m_dir.filePath("nope.png"), "--new", m_dir.filePath("new.bmp"), "--style", "1", "--progress", "5", "--out", out },
                                        QStringList { "render", "--new", m_dir.filePath("new.bmp"), "--style", "x" } }) {
            // Each bad input is refused.
            r = disctool(bad);
            QCOMPARE(r.code, 2);
            // Each refusal prints exactly one line on standard error.
            QCOMPARE(r.err.count('\n'), 1);
        }
    }

    // One data row per Refusals entry.
    void indexWritesOnlyWhereItIsTold_data()
    {
        QTest::addColumn<int>("refusal");
        for (size_t i = 0; i < std::size(Refusals); ++i)
            QTest::newRow(Refusals[i].what) << int(i);
    }
    void indexWritesOnlyWhereItIsTold()
    {
        // Picks the refusal for this row.
        QFETCH(int, refusal);
        const Refusal& r = Refusals[refusal];
        // Holds both the disc and the canary folder.
        QTemporaryDir outside;
        const QString disc = outside.filePath("disc");
        copyDemoDisc(disc);
        // Looks like an index made before, as a folder a link leads to may.
        QDir().mkpath(outside.filePath("canary/xapian"));
        // Version 1 stamp and a xapian folder make the canary look like an old index.
        writeFile(outside.filePath("canary/stamp"), "discfront-fulltext 1\n");
        // The token is placed in the canary, so reading it would show in the output.
        writeFile(outside.filePath("canary/keep"), Token);
        // Planted before the snapshot, so only disctool's own changes count.
        const QStringList args = r.plant(disc, outside.path());
        // Everything below `outside`, before the run.
        const auto before = snapshot(outside.path());
        const Run run = disctool(args);
        // A refusal exits 1.
        QCOMPARE(run.code, 1);
        // The message must name the reason.
        QVERIFY2(run.err.contains(r.says), run.err.constData());
        // Nothing below `outside` changed, the disc included.
        QCOMPARE(snapshot(outside.path()), before);
        // The token never appears in any output.
        QVERIFY(!run.out.contains(Token) && !run.err.contains(Token));
    }

    // Indexes each target twice, with a page changed between the two runs.
    void indexReplacesItsEarlierIndexAndLeavesNothingBeside()
    {
        QTemporaryDir top, cache;
        const QString disc = top.filePath("disc");
        copyDemoDisc(disc);
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        // First an --out folder, then the default folder on the disc.
        for (const QStringList& args : { QStringList { "index", disc, "--out", top.filePath("out/index") }, QStringList { "index", disc } }) {
            QCOMPARE(disctool(args).code, 0);
            // The page changed, so the second run must rebuild.
            addLink(disc + "/DATA/2002/htm/2002rj001.htm", "2002rj002.htm"); // the page changed: the index is outdated
            QCOMPARE(disctool(args).code, 0);
        }
        // No temporary or backup folders are left beside the index.
        QCOMPARE(namesIn(top.filePath("out")), QStringList { "index" });
        // The rebuilt index holds only its stamp and xapian folder.
        QCOMPARE(namesIn(top.filePath("out/index")), (QStringList { "stamp", "xapian" }));
        // DATA holds the years and the index only.
        QCOMPARE(namesIn(disc + "/DATA"), (QStringList { "1998", "1999", "2000", "2001", "2002", "fulltext" }));
        // The index on the disc holds only its stamp and xapian folder.
        QCOMPARE(namesIn(disc + "/DATA/fulltext"), (QStringList { "stamp", "xapian" }));
        // The index on the disc is the one made last: it is used, and none is made in the cache.
        QCOMPARE(disctool({ "search", disc, "x" }).code, 0);
        // The search used the index on the disc, so the cache stays empty.
        QVERIFY(QDir(cache.path()).isEmpty());
        qunsetenv("XDG_CACHE_HOME");
    }

    // Two discs with the same index files but other text in a page: the
    // index made for the first must not answer for the second.
    void searchesOfDiscsWithTheSameIndexFilesShowEachItsOwnText()
    {
        // Neither disc has an index of its own, so each search uses the cache.
        QTemporaryDir top, cache;
        copyDemoDisc(top.filePath("a"));
        copyDemoDisc(top.filePath("b"));
        // Only disc b contains "zebrafinch".
        edit(top.filePath("b/DATA/2002/htm/2002rj001.htm"), [](QByteArray b) { return b.replace("</body>", "<p>zebrafinch</p></body>"); });
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        // -1 marks a failed run, so a failure cannot pass for a count.
        auto total = [](const QString& disc) {
            const Run r = disctool({ "search", disc, "zebrafinch" });
            return r.code == 0 ? QJsonDocument::fromJson(r.out).object()["total"].toInt() : -1;
        };
        QCOMPARE(total(top.filePath("a")), 0);
        QCOMPARE(total(top.filePath("b")), 1);
        // Searching a again after b still gives 0: b's index did not answer for a.
        QCOMPARE(total(top.filePath("a")), 0);
        // One cache entry per disc.
        QCOMPARE(namesIn(cache.filePath("discfront")).size(), 2);
        qunsetenv("XDG_CACHE_HOME");
    }

    // One data row per Leaks entry.
    void pathsLeavingTheDiscAreErrorsAndNeverRead_data()
    {
        QTest::addColumn<int>("leak");
        for (size_t i = 0; i < std::size(Leaks); ++i)
            QTest::newRow(Leaks[i].what) << int(i);
    }
    void pathsLeavingTheDiscAreErrorsAndNeverRead()
    {
        QFETCH(int, leak);
        // Picks the leak for this row.
        const Leak& l = Leaks[leak];
        // The canary lives outside the disc; the cache is a folder of the test's own.
        QTemporaryDir outside, cache;
        // Removes `outside` even where it holds names that are not UTF-8.
        const RemovedAtEnd removed { outside.path() };
        const QString disc = outside.filePath("disc");
        copyDemoDisc(disc);
        // The canary page holds the token.
        writeFile(outside.filePath("canary.htm"), "<html><body><p>" + Token + "</p></body></html>");
        l.plant(disc, outside.path());

        const Run json = disctool({ "check", disc, "--json" });
        // Exit 1 only when an error is expected.
        QCOMPARE(json.code, l.says ? 1 : 0);
        bool found = false;
        for (const QJsonValue& v : QJsonDocument::fromJson(json.out).object()["problems"].toArray()) {
            const QJsonObject p = v.toObject();
            // A problem is "here" when it is at the expected file and at the expected line (any
            // line when that is 0).
            const bool here = p["file"] == l.file && (l.line == 0 || p["line"].toInt() == l.line);
            // Nothing else is an error; a path that stays on the disc is no problem.
            QVERIFY2(p["severity"] != "error" || (l.says && p["file"] == l.file), json.out.constData());
            // For a path that stays on the disc, nothing may be reported there.
            QVERIFY2(l.says || !here, json.out.constData());
            // The expected problem is an error whose message contains `says`.
            found = found || (here && p["severity"] == "error" && p["message"].toString().contains(QString::fromUtf8(l.says)));
        }
        // Found, or none was expected.
        QVERIFY2(found || !l.says, json.out.constData());

        // Nor does the full-text index hold anything from outside.
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        // Plain text output is checked for the token too.
        const Run text = disctool({ "check", disc });
        const Run index = disctool({ "index", disc });
        // Indexing succeeds in spite of the leak.
        QCOMPARE(index.code, 0);
        const Run search = disctool({ "search", disc, QString::fromLatin1(Token) });
        QCOMPARE(search.code, 0);
        // The token is not in the index.
        QCOMPARE(QJsonDocument::fromJson(search.out).object()["total"].toInt(), 0);
        // None of the four runs printed the token.
        for (const Run& r : { json, text, index, search })
            QVERIFY(!r.out.contains(Token) && !r.err.contains(Token));
        qunsetenv("XDG_CACHE_HOME");
    }

    // One data row per Escapes entry.
    void checkPrintsNoControlCharacters_data()
    {
        QTest::addColumn<int>("escape");
        for (size_t i = 0; i < std::size(Escapes); ++i)
            QTest::newRow(Escapes[i].what) << int(i);
    }
    void checkPrintsNoControlCharacters()
    {
        QFETCH(int, escape);
        QTemporaryDir disc;
        copyDemoDisc(disc.path());
        // Plants the row's control bytes.
        Escapes[escape].plant(disc.path());
        const Run text = disctool({ "check", disc.path() });
        // On failure the output is printed percent-encoded, leaving space, ':', '/', ';' and
        // newline as they are, so it stays readable.
        QVERIFY2(!holdsControls(text.out), text.out.toPercentEncoding(" :/;\n").constData());
        QVERIFY2(text.out.contains("\\x"), text.out.constData()); // reported, written out
        const Run json = disctool({ "check", disc.path(), "--json" });
        // The JSON output holds no control characters either.
        QVERIFY(!holdsControls(json.out));
        // The JSON still parses.
        QVERIFY(!QJsonDocument::fromJson(json.out).isNull());
    }
};

// Runs every slot under a QCoreApplication, with no windows.
QTEST_GUILESS_MAIN(DisctoolTest)
#include "DisctoolTest.moc"
