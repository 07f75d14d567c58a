/*
 * Checks a disc against what the program expects of it and prints every problem found, errors
 * first, as text or as JSON. Checker::run visits the fixed layout in order: pictures, menu button
 * maps, music, the yearly archive indexes, the pages those indexes name, the game files, the files
 * opened by fixed name, and finally letter-case clashes among names. Each step appends to problems
 * and raises the counters. checkYear fills m_pages and checkPages reads it afterwards, so the
 * years must be checked before the pages. checkCommand sorts, counts and formats the findings and
 * sets the exit status.
 */
#include "CheckCommand.h"
#include "DiscArguments.h"

#include "Json.h"
#include "Printable.h"
#include "TerminalProgress.h"
#include "archive/ArchiveIndex.h"
#include "archive/PageText.h"
#include "disc/Disc.h"
#include "disc/Layout.h"
#include "disc/Limits.h"
#include "disc/Text936.h"
#include "menu/ButtonMap.h"
#include "platform/adapters/DiscLink.h"
#include "platform/adapters/ErrorText.h"
#include "platform/adapters/Gbk.h"
#include "platform/pictures/PictureFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QRect>
#include <QSize>
#include <QSet>
#include <QUrl>

#include <cstdio>
#include <set>
#include <sys/stat.h>

namespace {

// The size every screen picture must have, and the area every menu button must fit inside.
constexpr int ScreenWidth = 800, ScreenHeight = 600;

// How much of a disc the letter-case check walks: a CD holds some 20,000
// names in a few levels; a disc made to loop or sprawl stops here.
constexpr size_t MaxListedNames = 100000;
// Cap on names looked at over the whole letter-case walk, shared by all folders; MaxFolderDepth
// caps how deep that walk goes.
constexpr size_t MaxCheckedNames = 1000000;
constexpr int MaxFolderDepth = 64;

// One finding: error marks it as an error rather than a warning, which decides both its place in
// the sorted output and the exit status.
struct Problem {
    bool error;
    QString file;
    int line; // 0: the file as a whole
    QString message;
};

// Runs every check against one disc and collects the problems and counts: construct it, call run
// once, then read problems and the counters.
class Checker {
public:
    Checker(const disc::Disc& disc, bool progress)
        : m_disc(disc)
        , m_progress("checking pages", progress, 1000)
    {
    }

    // checkYear must run before checkPages, since only pages found through the year indexes are in
    // m_pages. The two loops after checkGames then cover the files opened by fixed name that no
    // earlier step looks at.
    void run()
    {
        checkPictures();
        for (const disc::layout::Menu& menu : disc::layout::Menus)
            checkMenu(menu);
        checkMusic();
        for (const disc::layout::Year& year : disc::layout::Years)
            checkYear(year);
        checkPages();
        checkGames();
        for (const disc::layout::Year& year : disc::layout::Years)
            if (!leadsOutside(year.firstPage) && !exists(year.firstPage))
                error(display(year.firstPage), 0, QStringLiteral("missing: the archive browser opens it when its year is chosen"));
        for (const char* launched : disc::layout::Launched)
            if (!leadsOutside(launched) && !exists(launched))
                error(display(launched), 0, QStringLiteral("missing: the menu opens it"));
        checkNameCases();
        m_progress.finish();
    }

    QList<Problem> problems;
    // Counts of what was looked at, used in the summary. files counts each file that was found and
    // examined, including those then found broken.
    int files = 0, buttons = 0, years = 0, articles = 0, links = 0;

private:
    void error(const QString& file, int line, const QString& message) { problems.append({ true, file, line, message }); }
    void warning(const QString& file, int line, const QString& message) { problems.append({ false, file, line, message }); }

    // Turns a relative QString name into the local 8-bit bytes that the disc lookups take.
    static std::string bytesOf(const QString& relative) { return QFile::encodeName(relative).toStdString(); }
    // Whether a plain file has that name on the disc.
    bool exists(const std::string& relative) const
    {
        const auto found = m_disc.find(relative);
        return found && !found->isFolder;
    }
    bool exists(const char* relative) const { return exists(std::string(relative)); }
    // A disc file as the report names it: its own name on the disc when it is
    // there, else the name the program looks for.
    QString display(const std::string& relative) const
    {
        // Only the fallback swaps backslashes for slashes; a found path is shown as the disc gives
        // it.
        if (const auto found = m_disc.find(relative))
            return shownName(found->path);
        return shownName(relative).replace('\\', '/');
    }
    QString display(const QString& relative) const { return display(bytesOf(relative)); }
    QString display(const char* relative) const { return display(std::string(relative)); }

    // A file the program opens by its fixed name, there but leading outside
    // the disc (a link to elsewhere): an error, and it is never opened.
    bool leadsOutside(const QString& relative)
    {
        // Only a failed lookup whose error is OutsideDisc counts here. Found or merely missing
        // files return false and are left to the caller's own checks. The error is recorded here,
        // so callers just skip the file.
        const auto found = m_disc.find(bytesOf(relative));
        if (found || found.errorKind() != disc::ErrorKind::OutsideDisc)
            return false;
        error(QString(relative).replace('\\', '/'), 0, QStringLiteral("leads outside the disc: it is not read"));
        return true;
    }
    bool leadsOutside(const char* relative) { return leadsOutside(QString::fromLatin1(relative)); }

    static QString shownName(const std::string& bytes) { return discName(bytes); }

    // A file the screens need: there, a plain file, and readable.
    bool needed(const char* relative)
    {
        // The order gives each file at most one error: outside the disc first, then missing, then
        // unreadable. files is counted once the name resolves past "missing", even if the file
        // then proves unreadable.
        if (leadsOutside(relative))
            return false;
        const auto found = m_disc.find(relative);
        if (!found && found.errorKind() == disc::ErrorKind::Missing) {
            error(display(relative), 0, QStringLiteral("missing: a screen needs it"));
            return false;
        }
        ++files;
        // The result of open only tells whether the file opens; nothing is read from it.
        if (!found || found->isFolder || !m_disc.open(relative, UINT64_MAX)) {
            error(display(relative), 0, QStringLiteral("cannot be read: a screen needs it"));
            return false;
        }
        return true;
    }

    void checkPictures()
    {
        // Decoded sizes by path, so a hover picture can be compared with the picture it names. The
        // comparison happens only when that base picture comes earlier in Pictures and decoded;
        // otherwise it is skipped.
        QHash<QString, QSize> sizes;
        for (const disc::layout::Picture& picture : disc::layout::Pictures) {
            if (!needed(picture.path))
                continue;
            const auto bitmap = platform::loadPicture(m_disc, picture.path);
            if (!bitmap) {
                error(display(picture.path), 0, QStringLiteral("does not decode: %1").arg(platform::errorText(bitmap)));
                continue;
            }
            const QSize size(bitmap.value().width(), bitmap.value().height());
            sizes.insert(QString::fromLatin1(picture.path), size);
            if (size != QSize(ScreenWidth, ScreenHeight))
                error(display(picture.path), 0,
                      QStringLiteral("is %1x%2 pixels; the screen shows %3x%4").arg(size.width()).arg(size.height()).arg(ScreenWidth).arg(ScreenHeight));
            if (picture.hoverOf && sizes.contains(QString::fromLatin1(picture.hoverOf))) {
                const QSize of = sizes.value(QString::fromLatin1(picture.hoverOf));
                if (of != size)
                    error(display(picture.path), 0,
                          QStringLiteral("is %1x%2 pixels but %3 is %4x%5: the lit buttons would be cut from the wrong places")
                              .arg(size.width()).arg(size.height()).arg(display(picture.hoverOf)).arg(of.width()).arg(of.height()));
            }
        }
    }

    void checkMenu(const disc::layout::Menu& menu)
    {
        if (leadsOutside(menu.buttonMap))
            return;
        const QString file = display(menu.buttonMap);
        if (!m_disc.find(menu.buttonMap)) {
            error(file, 0, QStringLiteral("missing: the menu shows “%1”").arg(QString::fromLatin1(menu::ButtonMap::MissingMessage)));
            return;
        }
        ++files;
        const menu::ButtonMap map = menu::readButtonMapFile(m_disc, menu.buttonMap);
        if (map.error) {
            const QString message = platform::errorText(*map.error);
            // A BadValue stop still keeps the blocks read before it, and the loop below checks
            // map.blocks in either case; other errors are reported as a load that failed.
            if (map.stoppedBy(disc::ErrorKind::BadValue))
                error(file, map.errorLine, QStringLiteral("loading stops here: “%1”; the buttons before it are shown").arg(message));
            else
                error(file, map.errorLine, QStringLiteral("does not load: “%1”").arg(message));
        }
        if (map.capped)
            error(file, 2, QStringLiteral("asks for %1 buttons; the menu builds at most %2").arg(map.count).arg(disc::limits::MaxButtons));
        if (map.blocksInFile > map.buttonCount())
            warning(file, 2, QStringLiteral("holds %1 buttons but its count is %2: the rest are not shown")
                                 .arg(map.blocksInFile).arg(map.buttonCount()));
        // The commands this menu accepts, as Latin-1 text, used for matching and for the list in
        // the warning.
        QSet<QString> known;
        for (int i = 0; i < menu.commandCount; ++i)
            known.insert(QString::fromLatin1(menu.commands[i]));
        for (size_t i = 0; i < map.blocks.size(); ++i) {
            ++buttons;
            const menu::ButtonBlock& b = map.blocks[i];
            const int first = 3 + 7 * int(i); // the block's separator line
            const QRect rect(b.left, b.top, b.width, b.height);
            // The sums are taken in 64 bits, so a huge left or width cannot wrap around and slip
            // past the check.
            if (b.width <= 0 || b.height <= 0 || b.left < 0 || b.top < 0 || int64_t(b.left) + b.width > ScreenWidth
                || int64_t(b.top) + b.height > ScreenHeight)
                error(file, first + 1, QStringLiteral("button %1 (%2,%3 %4x%5) is not inside the %6x%7 screen")
                                           .arg(i + 1).arg(b.left).arg(b.top).arg(b.width).arg(b.height).arg(ScreenWidth).arg(ScreenHeight));
            // Each pair is tested once, against earlier buttons only, so an overlap is warned at
            // the later button.
            for (size_t j = 0; j < i; ++j) {
                const menu::ButtonBlock& o = map.blocks[j];
                if (rect.intersects(QRect(o.left, o.top, o.width, o.height)))
                    warning(file, first + 1, QStringLiteral("button %1 overlaps button %2").arg(i + 1).arg(j + 1));
            }
            const std::string cmd = b.cmdLine.substr(0, b.cmdLine.find('\0'));
            // as is the command as this menu compares it: passed through raiseAscii when the menu
            // raises commands, else the raw bytes. shown is the GBK reading, used only in
            // messages.
            const QString as = QString::fromLatin1(menu.raisesCommands ? text936::raiseAscii(cmd) : cmd);
            const QString shown = platform::fromGbk(QByteArray::fromStdString(cmd));
            if (b.cmdLineBytes > menu::ButtonMap::CmdLineSize)
                warning(file, first + 5, QStringLiteral("command line is %1 bytes; the menu keeps the first %2")
                                             .arg(b.cmdLineBytes).arg(menu::ButtonMap::CmdLineSize));
            if (known.contains(as))
                continue;
            // When the command fails only through letter case or surrounding blanks, the raised
            // and trimmed form matches. That is an error, since the button can never work; for
            // example " play" against a known "PLAY". Any other mismatch is only a warning about
            // an unknown command.
            const QString fixed = QString::fromLatin1(text936::raiseAscii(cmd)).trimmed();
            if (known.contains(fixed))
                error(file, first + 5, QStringLiteral("command “%1” never matches “%2”: the menu compares %3")
                                           .arg(shown, fixed, menu.raisesCommands ? QStringLiteral("whole words, blanks included")
                                                                                  : QStringLiteral("exactly, letter case and blanks included")));
            else
                warning(file, first + 5, QStringLiteral("command “%1” is not one this menu knows (%2)")
                                             .arg(shown, QStringList(known.begin(), known.end()).join(QStringLiteral(", "))));
        }
    }

    // Whether the bytes hold MPEG audio: two frames in a row, after any ID3 tag.
    static bool holdsMpegAudio(const std::string& bytes)
    {
        size_t start = 0;
        // An ID3v2 header is 10 bytes, and its size field is four bytes of 7 bits each. Example:
        // size bytes 0,0,2,1 give 2<<7|1 = 257, so frames are looked for from byte 267.
        if (bytes.size() >= 10 && bytes.compare(0, 3, "ID3") == 0) {
            const auto b = [&](size_t i) { return size_t(static_cast<unsigned char>(bytes[i]) & 0x7F); };
            start = 10 + (b(6) << 21 | b(7) << 14 | b(8) << 7 | b(9));
        }
        // Returns the length of the MPEG layer III frame whose header starts at at, or 0 if no
        // valid header is there.
        auto frameLength = [&](size_t at) -> size_t {
            if (at + 4 > bytes.size())
                return 0;
            const auto* h = reinterpret_cast<const unsigned char*>(bytes.data() + at);
            if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
                return 0;
            const int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3, bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3;
            if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
                return 0; // only layer III, as MP3 files are
            static const int mpeg1[] = { 0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };
            static const int mpeg2[] = { 0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160 };
            static const int rates[] = { 44100, 48000, 32000 };
            const bool one = version == 3;
            // Version 3 is MPEG-1 and keeps the base rate; version 2 halves it and version 0
            // quarters it.
            const int rate = rates[rateIndex] >> (one ? 0 : version == 2 ? 1 : 2);
            const int kbps = one ? mpeg1[bitrateIndex] : mpeg2[bitrateIndex];
            // Example: MPEG-1 at 128 kbps and 44100 Hz with no padding gives 144000*128/44100 =
            // 417 bytes; a padding bit adds one byte.
            return size_t((one ? 144000 : 72000) * kbps / rate + ((h[2] >> 1) & 1));
        };
        // Scans at most 64 KiB after the tag for a header whose next frame also starts exactly
        // where its length says. A single match is not enough, since a stray 0xFF byte can look
        // like a header by chance.
        for (size_t at = start; at < bytes.size() && at < start + 65536; ++at)
            if (const size_t length = frameLength(at); length && frameLength(at + length))
                return true;
        return false;
    }

    void checkMusic()
    {
        using disc::layout::Music;
        // A missing file is only a warning, as the menus just stay silent without it.
        if (leadsOutside(Music))
            return;
        if (!m_disc.find(Music)) {
            warning(display(Music), 0, QStringLiteral("missing: the menus will be silent"));
            return;
        }
        ++files;
        // The first megabyte says whether it is MP3: its frames follow one another.
        auto bytes = m_disc.readWhole(Music, disc::limits::MiB);
        // TooLarge is not a failure here: the file is then opened and only its first MiB is read.
        // Any other read error ends the check.
        if (!bytes && bytes.errorKind() != disc::ErrorKind::TooLarge) {
            error(display(Music), 0, QStringLiteral("cannot be read: %1").arg(platform::errorText(bytes)));
            return;
        }
        std::string head;
        if (bytes) {
            head = *bytes;
        } else if (const auto file = m_disc.open(Music, UINT64_MAX)) {
            head.resize(disc::limits::MiB);
            const auto read = (*file)->readAt(0, head.data(), head.size());
            // A failed read leaves head empty, which then fails the MP3 test.
            head.resize(read ? *read : 0);
        }
        if (!holdsMpegAudio(head))
            error(display(Music), 0, QStringLiteral("does not decode as MP3 music"));
    }

    void checkYear(const disc::layout::Year& year)
    {
        const QString y = QString::number(year.year);
        const QString indexFile = QString::fromLatin1(year.index);
        if (leadsOutside(indexFile))
            return;
        const QString file = display(indexFile);
        if (!exists(year.index)) {
            error(file, 0, QStringLiteral("missing: the archive browser lists %1 from it").arg(y));
            return;
        }
        ++files;
        ++years;
        archive::ArchiveIndex index;
        const auto bytes = m_disc.readWhole(year.index, disc::limits::IndexFileBytes);
        if (!bytes) {
            error(file, 0, platform::errorText(bytes));
            return;
        }
        index.loadBytes(*bytes);
        // firstWithTitle maps each title's case key to the first line that has it. keys holds the
        // case keys of all titles and is filled before the loop, so a raised title can match any
        // line, earlier or later.
        QHash<QByteArray, int> firstWithTitle;
        QSet<QByteArray> keys;
        for (const std::string& title : index.titles())
            keys.insert(QByteArray::fromStdString(text936::caseKey(title)));
        for (size_t i = 0; i < index.lines().size(); ++i) {
            ++articles;
            // Lines are reported counting from 1.
            const int line = int(i) + 1;
            const std::string& text = index.lines()[i];
            const std::string& title = index.titles()[i];
            if (text.find(';') == std::string::npos) {
                warning(file, line, QStringLiteral("has no “;”: the whole line is a title with no page to open"));
                continue;
            }
            // The page's name is the row's code page 936 bytes, looked for as
            // they are (as text they would be other bytes).
            const std::string page = archive::ArchiveIndex::pagePath(year, text);
            const QString shown = platform::fromGbk(QByteArray::fromStdString(page)).replace('\\', '/');
            const auto found = m_disc.find(page);
            // Pages are stored under the disc's own name in a set, so a page named by several
            // lines or years is checked only once.
            if (found && !found->isFolder)
                m_pages.insert(found->path);
            else if (!found && found.errorKind() == disc::ErrorKind::OutsideDisc)
                error(file, line, QStringLiteral("its page %1 leads outside the disc: it is not read").arg(shown));
            else
                error(file, line, QStringLiteral("its page %1 does not exist").arg(shown));
            const QByteArray key = QByteArray::fromStdString(text936::caseKey(title));
            if (const auto first = firstWithTitle.constFind(key); first != firstWithTitle.cend())
                warning(file, line, QStringLiteral("has the title of line %1: choosing it opens line %1's page").arg(*first));
            else
                firstWithTitle.insert(key, line);
            // The search lists a title raised byte by byte; choosing that row
            // looks it up again.
            if (!keys.contains(QByteArray::fromStdString(text936::caseKey(text936::raiseAscii(title)))))
                warning(file, line, QStringLiteral("its title changes when the search raises it: a search row for it finds no line"));
        }
    }

    void checkPages()
    {
        size_t done = 0;
        // Pages are checked in the byte order of their names, with progress counted against the
        // total.
        for (const std::string& page : m_pages) {
            m_progress.show(++done, m_pages.size());
            checkLinks(page);
        }
    }

    // `relative` is a page's path as the disc finds it: the names as found.
    void checkLinks(const std::string& relative)
    {
        ++files;
        const QString name = shownName(relative);
        auto bytes = m_disc.readWhole(relative, disc::limits::IndexFileBytes);
        if (!bytes) {
            error(name, 0, platform::errorText(bytes));
            return;
        }
        // Everything up to and including the last slash, for example "1998/a/p.htm" gives
        // "1998/a/". With no slash, rfind gives npos, npos + 1 is 0, and the folder is empty,
        // which is the disc's top.
        const std::string folder = relative.substr(0, relative.rfind('/') + 1);
        for (const archive::PageLink& link : archive::pageLinks(*bytes))
            checkLink(name, folder, QString::fromStdString(link.target), link.line);
    }

    // A link of the page `name`, whose folder below the disc is `folder`.
    void checkLink(const QString& name, const std::string& folder, const QString& target, int line)
    {
        const QString trimmed = target.trimmed();
        const QUrl url(trimmed);
        // Only links to the disc itself: no web addresses, mail, scripts or anchors.
        if (trimmed.isEmpty() || trimmed.startsWith('#') || (!url.scheme().isEmpty() && url.scheme() != QLatin1String("file")))
            return;
        // Counted only after the filters above, so skipped web links, anchors and empty links are
        // not included.
        ++links;
        // The view shows the disc's pages under addresses of its own and
        // follows no file: link: one names the computer's files.
        if (url.scheme() == QLatin1String("file")) {
            error(name, line, QStringLiteral("links to %1, which leads outside the disc").arg(target));
            return;
        }
        QByteArray path = platform::linkPathBytes(url);
        // "/x" is the disc's top, as the view's addresses have it.
        const bool fromTop = path.startsWith('/') || path.startsWith('\\');
        // Any number of leading slashes or backslashes are stripped. The name is then looked up
        // from the disc's top rather than from the page's folder.
        while (path.startsWith('/') || path.startsWith('\\'))
            path.remove(0, 1);
        // A link that is only slashes names no file and is counted but not looked up.
        if (path.isEmpty())
            return;
        // Found as the view finds it (see DiscLink.h): ".." above the disc
        // and links to elsewhere are refused, and nothing is opened.
        const std::string from = fromTop ? std::string() : folder;
        // The callback prefixes each name with from, so a relative link is found below the page's
        // folder. A failure other than OutsideDisc is a dead link and only earns a warning.
        const auto found = platform::followLink(path, [&](const std::string& name) { return m_disc.find(from + name); });
        if (!found && found.errorKind() == disc::ErrorKind::OutsideDisc)
            error(name, line, QStringLiteral("links to %1, which leads outside the disc").arg(target));
        else if (!found)
            warning(name, line, QStringLiteral("links to %1, which is not on the disc").arg(target));
    }

    void checkGames()
    {
        // Each game needs three files made from its base name plus .txt, .jpg and .exe; only the
        // ones that exist are counted in files.
        for (const char* game : disc::layout::Games)
            for (const char* part : { ".txt", ".jpg", ".exe" }) {
                const QString relative = QString::fromLatin1(game) + QLatin1String(part);
                if (leadsOutside(relative))
                    continue;
                if (exists(bytesOf(relative)))
                    ++files;
                else
                    warning(display(relative), 0, QStringLiteral("missing: the games screen shows an error for this game"));
            }
    }

    // Names in one folder that differ only in letter case: the disc's
    // lookups cannot tell them apart.
    void checkNameCases()
    {
        size_t seen = 0;
        // seen is shared by every level of the walk. Once MaxCheckedNames is passed, each level
        // returns at its next name without reporting the clashes of the folder it was in.
        std::function<void(const std::string&, int)> walk = [&](const std::string& folder, int depth) {
            const auto entries = m_disc.list(folder, MaxListedNames);
            // Depth is tested only after listing, so a folder past MaxFolderDepth is listed but
            // neither walked nor reported.
            if (!entries || depth > MaxFolderDepth)
                return;
            QHash<QByteArray, QStringList> byFolded;
            for (const disc::Entry& entry : *entries) {
                if (++seen > MaxCheckedNames)
                    return;
                const std::string path = folder + entry.path;
                // Names are grouped by their case key, while the shown name keeps the full path so
                // the warning says where the clash is.
                byFolded[QByteArray::fromStdString(text936::caseKey(entry.path))].append(shownName(path));
                if (entry.isFolder)
                    walk(path + '/', depth + 1);
            }
            for (QStringList& names : byFolded)
                if (names.size() > 1) {
                    // Sorting makes the first name, the one the warning is filed under, the same
                    // whatever order the listing came in.
                    names.sort();
                    warning(names.front(), 0, QStringLiteral("differs only in letter case from %1: which one opens is not defined")
                                                  .arg(names.mid(1).join(QStringLiteral(", "))));
                }
        };
        walk(std::string(), 0);
    }

    disc::Disc m_disc;
    TerminalProgress m_progress;
    std::set<std::string> m_pages; // found, as bytes: a page's name need not be UTF-8
};

} // namespace

int checkCommand(const QStringList& args)
{
    QStringList rest = args;
    // --json may stand anywhere among the arguments and is removed before the disc argument is
    // read; when it is given, the progress display is off.
    const bool json = rest.removeAll(QStringLiteral("--json")) > 0;
    const auto opened = discArgument(rest, 1, "disctool check DISC [--json]");
    if (!opened)
        return 2;
    Checker checker(*opened, !json);
    checker.run();
    // Errors come first and warnings after, each group in the order found, since stable_sort keeps
    // equal items in place.
    std::stable_sort(checker.problems.begin(), checker.problems.end(), [](const Problem& a, const Problem& b) {
        return a.error != b.error ? a.error : false;
    });
    const auto errors = std::count_if(checker.problems.begin(), checker.problems.end(), [](const Problem& p) { return p.error; });
    const auto warnings = checker.problems.size() - errors;
    QString out;
    if (json) {
        out = QStringLiteral("{\"errors\": %1, \"warnings\": %2, \"problems\": [").arg(errors).arg(warnings);
        for (qsizetype i = 0; i < checker.problems.size(); ++i) {
            const Problem& p = checker.problems[i];
            out += QStringLiteral("%1{\"severity\": \"%2\", \"file\": %3, \"line\": %4, \"message\": %5}")
                       .arg(i ? QStringLiteral(", ") : QString(), p.error ? QStringLiteral("error") : QStringLiteral("warning"),
                            jsonString(p.file), p.line ? QString::number(p.line) : QStringLiteral("null"), jsonString(p.message));
        }
        out += QStringLiteral("], \"checked\": {\"files\": %1, \"buttons\": %2, \"years\": %3, \"articles\": %4, \"links\": %5}}\n")
                   .arg(checker.files).arg(checker.buttons).arg(checker.years).arg(checker.articles).arg(checker.links);
    } else {
        // File names and messages hold the disc's bytes: printed harmless.
        for (const Problem& p : checker.problems)
            out += QStringLiteral("%1 %2%3: %4\n")
                       .arg(p.error ? QStringLiteral("error  ") : QStringLiteral("warning"), printable(p.file),
                            p.line ? QStringLiteral(":%1").arg(p.line) : QString(), printable(p.message));
        out += QStringLiteral("%1 errors, %2 warnings; checked %3 files, %4 buttons, %5 years, %6 articles, %7 links\n")
                   .arg(errors).arg(warnings).arg(checker.files).arg(checker.buttons).arg(checker.years).arg(checker.articles)
                   .arg(checker.links);
    }
    const QByteArray utf8 = out.toUtf8();
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stdout);
    // Any error gives 1, warnings alone give 0, and a bad argument already returned 2 above.
    return errors ? 1 : 0;
}
