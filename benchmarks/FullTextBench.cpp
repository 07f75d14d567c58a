// Full-text search on an archive the size of five full years: 5 x 2,000
// articles of 2-6 KB of code page 936 text, written as real articles are:
// Chinese characters of a pool of 3,000 used with a Zipf-like frequency (so
// hundreds of thousands of different pairs occur), English words of a list
// of hundreds, paragraphs, bold and coloured runs inside sentences. Words
// planted in a few pages each must be found in exactly those (every page
// found holds the word, by a scan of its text; every planted page is found).
// Measures what a reader waits for: building the index (on one core, as a
// first search would in the background), queries, and with the program
// built, the browser's rows after Enter.

#include "Median.h"
#include "archive/FullText.h"
#include "archive/PageText.h"

#ifdef FULLTEXT_BENCH_BROWSER
#include "ScreenBench.h"
#include "app/AppDisc.h"
#include "app/TForm2.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int Years = 5, ArticlesAYear = 2000;
constexpr size_t PoolCharacters = 3000;

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

const char* const EnglishWords
    = "windows linux unix dos internet modem driver filter layer setup install network server client browser "
      "email download upload update upgrade version program programming software hardware computer memory disk "
      "drive floppy harddisk cdrom printer scanner monitor keyboard mouse mainboard motherboard chipset processor "
      "pentium celeron athlon duron intel amd cyrix via nvidia riva tnt geforce voodoo matrox creative soundblaster "
      "directx opengl direct3d glide java javascript html xml css cgi perl php asp sql database access excel word "
      "office outlook explorer netscape navigator communicator frontpage dreamweaver flash fireworks photoshop "
      "illustrator coreldraw acdsee winzip winrar icq oicq qq msn yahoo google sina sohu netease chinaren "
      "file files folder folders system systems window desktop taskbar start menu button buttons icon icons "
      "registry regedit config autoexec bios cmos boot reboot shutdown restart install uninstall format partition "
      "fdisk ghost norton antivirus virus viruses trojan hacker firewall password security encryption "
      "port ports address protocol tcp udp http ftp smtp pop telnet proxy router routers switch hub lan wan "
      "ethernet adsl isdn dialup bandwidth speed fast faster fastest slow cache buffer clock overclock cooling fan "
      "game games player players level levels quake doom starcraft diablo warcraft counter strike fifa "
      "music video audio movie movies mp3 midi wav avi mpeg realplayer winamp media player codec "
      "image images picture pictures photo photos color colors colour font fonts text texts page pages "
      "table tables cell cells row rows column columns chart charts graph graphs document documents "
      "print printing printed printers scan scanning scanned copy copying copied paste delete deleted "
      "open opening opened close closing closed save saving saved load loading loaded run running "
      "test testing tested review reviews performance benchmark benchmarks score scores result results "
      "problem problems question questions answer answers tip tips trick tricks guide tutorial lesson "
      "user users people company companies market markets price prices cheap expensive new old best "
      "good better great small large big little high low first last next previous simple easy hard "
      "work working works worked make making made use using used find finding found search searching "
      "connect connecting connected connection connections share sharing shared online offline free "
      "error errors bug bugs crash crashes fix fixed patch patches support supported feature features "
      "support service services plugin plugins module modules library libraries function functions "
      "class classes object objects method methods variable variables string strings number numbers "
      "the of and to in is for on with as by at from this that are be it or an";

// A page name as the year's index lists it.
std::string pageName(int year, int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "%drj%04d", year, i);
    return name;
}

// Words planted in a few pages each, in code page 936: words of three and
// four characters made of common characters (their pairs are everywhere,
// the words themselves only where planted), two rare characters (GB2312's
// second level, never drawn from the pool), and made-up English words.
struct Planted {
    std::string gbk;
    std::string utf8;
    std::set<std::string> pages; // relative to the disc
};

class Corpus {
public:
    // The pool is always the same; `seed` picks what is drawn from it.
    explicit Corpus(uint32_t seed)
        : m_rng(2002)
    {
        // GB2312's first level, rows B0-D7: 3,755 common characters, of
        // which a shuffled pool; the first of the pool are the most used.
        std::vector<std::string> all;
        for (int row = 0xB0; row <= 0xD7; ++row)
            for (int col = 0xA1; col <= (row == 0xD7 ? 0xF9 : 0xFE); ++col)
                all.push_back({ char(row), char(col) });
        std::shuffle(all.begin(), all.end(), m_rng);
        m_pool.assign(all.begin(), all.begin() + PoolCharacters);
        std::vector<double> weights;
        for (size_t rank = 1; rank <= PoolCharacters; ++rank)
            weights.push_back(1.0 / double(rank));
        m_zipf = std::discrete_distribution<size_t>(weights.begin(), weights.end());
        std::istringstream words(EnglishWords);
        for (std::string w; words >> w;)
            m_english.push_back(w);
        m_rng.seed(seed);
    }

    size_t englishWords() const { return m_english.size(); }
    const std::string& character() { return m_pool[m_zipf(m_rng)]; }
    const std::string& commonest(size_t rank) const { return m_pool[rank]; }
    const std::string& english() { return m_english[std::uniform_int_distribution<size_t>(0, m_english.size() - 1)(m_rng)]; }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    std::mt19937& rng() { return m_rng; }

    // A run of `n` pool characters.
    std::string run(int n)
    {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += character();
        return out;
    }

    // An article's body of about `bytes` bytes: sentences of runs of
    // characters with English words among them, some inside b or font
    // (which may split a word), commas and full stops, paragraphs.
    std::string body(size_t bytes)
    {
        std::string html;
        html += "<p>";
        while (html.size() < bytes) {
            const int kind = below(20);
            if (kind < 14) {
                html += run(2 + below(12));
            } else if (kind < 16) {
                html += ' ' + english() + ' ';
            } else if (kind < 17) {
                html += "<b>" + run(1 + below(4)) + "</b>";
            } else if (kind < 18) {
                html += "<font color=\"#CC0000\">" + run(2 + below(6)) + "</font>";
            } else if (kind < 19) {
                html += "\xA3\xAC"; // ，
            } else {
                html += below(4) == 0 ? "\xA1\xA3</p>\r\n<p>" : "\xA1\xA3"; // 。
            }
        }
        html += "</p>";
        return html;
    }

private:
    std::mt19937 m_rng;
    std::vector<std::string> m_pool;
    std::discrete_distribution<size_t> m_zipf;
    std::vector<std::string> m_english;
};

std::vector<Planted> plantedWords(Corpus& corpus)
{
    std::vector<Planted> planted;
    for (int n : { 3, 3, 3, 4, 4, 5 }) {
        const std::string word = corpus.run(n);
        planted.push_back({ word, archive::gbkToUtf8(word), {} });
    }

    for (const char* rare : { "\xD8\xA1\xD8\xA2", "\xE0\xB0\xE0\xB1", "\xF0\xA1\xF0\xA2" })
        planted.push_back({ rare, archive::gbkToUtf8(rare), {} });
    for (const char* made : { "zebrafinch", "quokkanet", "xylograph" })
        planted.push_back({ made, made, {} });
    return planted;
}

// Writes the archive; returns the planted words with the pages they were planted in.
std::vector<Planted> makeArchive(const fs::path& root, size_t& distinctPairs)
{
    Corpus corpus(2002);
    std::vector<Planted> planted = plantedWords(corpus);
    // Each planted word goes into 3-8 pages chosen at random.
    std::vector<std::vector<size_t>> plantsOf(size_t(Years * ArticlesAYear));
    for (size_t w = 0; w < planted.size(); ++w)
        for (int n = 3 + corpus.below(6); n > 0; --n)
            plantsOf[size_t(corpus.below(Years * ArticlesAYear))].push_back(w);
    // A bit for each pair of GB2312's first-level characters seen.
    constexpr size_t Level1 = 40 * 94;
    std::vector<bool> pairs(Level1 * Level1);
    const auto ordinal = [](uint32_t lead, uint32_t trail) { return (lead - 0xB0) * 94 + (trail - 0xA1); };
    for (int y = 0; y < Years; ++y) {
        const int year = 1998 + y;
        const fs::path dir = root / "DATA" / std::to_string(year);
        fs::create_directories(dir / "htm");
        std::string index;
        for (int i = 1; i <= ArticlesAYear; ++i) {
            const std::string page = pageName(year, i);
            const std::string title = corpus.run(4 + corpus.below(6)) + "\xA3\xBA" + corpus.english() + corpus.run(3); // ：
            index += page + ';' + title + "\r\n";
            std::string html = "<html><head><meta charset=gb2312><title>" + title + "</title></head><body><h1>" + title
                + "</h1>\r\n";
            html += corpus.body(2000 + size_t(corpus.below(4000)) - html.size());
            // Planted anywhere in the body, as a sentence of its own.
            for (const size_t w : plantsOf[size_t(y * ArticlesAYear + i - 1)]) {
                size_t at = html.find("<p>", size_t(corpus.below(int(html.size()))));
                if (at == std::string::npos)
                    at = html.rfind("<p>");
                html.insert(at + 3, planted[w].gbk + "\xA1\xA3");
                planted[w].pages.insert("DATA/" + std::to_string(year) + "/htm/" + page + ".htm");
            }
            html += "</body></html>\r\n";
            // Pairs of neighbouring Chinese characters as written.
            const auto b = [&](size_t at) { return uint32_t(uint8_t(html[at])); };
            for (size_t k = 0; k + 1 < html.size();) {
                if (b(k) < 0x81) {
                    ++k;
                    continue;
                }
                if (k + 3 < html.size() && b(k) >= 0xB0 && b(k) <= 0xD7 && b(k + 2) >= 0xB0 && b(k + 2) <= 0xD7)
                    pairs[ordinal(b(k), b(k + 1)) * Level1 + ordinal(b(k + 2), b(k + 3))] = true;
                k += 2;
            }
            std::ofstream(dir / "htm" / (page + ".htm"), std::ios::binary) << html;
        }
        std::ofstream(dir / (std::to_string(year) + ".znt"), std::ios::binary) << index;
    }
    distinctPairs = size_t(std::count(pairs.begin(), pairs.end(), true));
    return planted;
}

long peakKilobytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef FULLTEXT_BENCH_BROWSER
    ScreenBenchApplication app(argc, argv);
#else
    (void)argc;
    (void)argv;
#endif
    const fs::path work = fs::temp_directory_path() / ("fulltext-bench-" + std::to_string(::getpid()));
    struct Remove {
        fs::path path;
        ~Remove()
        {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } remove { work };
    const fs::path discRoot = work / "disc";
    ::setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);
    size_t distinctPairs = 0;
    const std::vector<Planted> planted = makeArchive(discRoot, distinctPairs);
    const auto opened = disc::Disc::openFolder(discRoot.string());
    if (!opened)
        return 1;
    const disc::Disc& root = *opened;

    // The build, on one core.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(0, &one);
    sched_setaffinity(0, sizeof one, &one);
    const long before = peakKilobytes();
    auto start = std::chrono::steady_clock::now();
    const auto stats = archive::buildFullTextIndex(root, archive::cachedIndexDir(root));
    const double buildSeconds = millisecondsSince(start) / 1000;
    if (!stats) {
        std::fprintf(stderr, "full-text bench: %s\n", stats.error().c_str());
        return 1;
    }
    auto index = archive::FullTextIndex::open(archive::cachedIndexDir(root), archive::archiveId(root));
    if (!index)
        return 1;
    uintmax_t indexBytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(archive::cachedIndexDir(root)))
        if (entry.is_regular_file())
            indexBytes += entry.file_size();
    std::printf("full-text index of %zu articles (%d years x %d, 2-6 KB each; %zu pool characters, %zu different pairs "
                "of them, %zu English words): built in %.1f s on one core, peak memory %.0f MB (%.0f MB before), "
                "%.0f MB on disk\n",
                stats->indexed, Years, ArticlesAYear, PoolCharacters, distinctPairs, Corpus(0).englishWords(),
                buildSeconds, peakKilobytes() / 1024.0, before / 1024.0, indexBytes / 1e6);

    // Every planted word is found in exactly the pages whose text holds it
    // (those it was planted in, and any that hold it by chance), each
    // snippet marking it whole.
    std::vector<std::set<std::string>> holding(planted.size());
    for (const auto& entry : fs::recursive_directory_iterator(discRoot / "DATA")) {
        if (entry.path().extension() != ".htm")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text = archive::pageText(std::string(std::istreambuf_iterator<char>(in), {}));
        for (size_t w = 0; w < planted.size(); ++w)
            if (text.find(planted[w].utf8) != std::string::npos)
                holding[w].insert(fs::relative(entry.path(), discRoot).string());
    }
    int wrong = 0;
    for (size_t w = 0; w < planted.size(); ++w) {
        const Planted& word = planted[w];
        const archive::FullTextResult found = (*index)->search(word.utf8, 1000);
        std::set<std::string> pages;
        for (const archive::FullTextHit& hit : found.hits) {
            pages.insert(hit.page);
            if (hit.snippet.find("【" + word.utf8 + "】") == std::string::npos) {
                std::printf("  %s: the snippet of %s does not mark it: %s\n", word.utf8.c_str(), hit.page.c_str(), hit.snippet.c_str());
                ++wrong;
            }
        }
        const bool allPlanted = std::includes(holding[w].begin(), holding[w].end(), word.pages.begin(), word.pages.end());
        if (pages != holding[w] || !allPlanted) {
            std::printf("  %s: found in other pages than those holding it\n", word.utf8.c_str());
            ++wrong;
        }
        std::printf("  planted %s in %zu pages, held by %zu, found in %zu\n", word.utf8.c_str(), word.pages.size(),
                    holding[w].size(), pages.size());
    }
    Corpus words(7);
    // The commonest characters, as one and as three: on nearly every page.
    const std::string common = archive::gbkToUtf8(words.commonest(0)),
                      commonest = archive::gbkToUtf8(words.commonest(0) + words.commonest(1) + words.commonest(0)), pair = archive::gbkToUtf8(words.run(2)),
                      three = archive::gbkToUtf8(words.run(3));
    for (const std::string& query : { planted[0].utf8, common, commonest, pair, three, std::string("photoshop"),
                                      planted[1].utf8 + " " + planted[9].utf8, pair + " windows" }) {
        std::vector<double> times, listed;
        size_t found = 0;
        for (int i = 0; i < 31; ++i) {
            start = std::chrono::steady_clock::now();
            found = (*index)->search(query, 20).total;
            times.push_back(millisecondsSince(start));
            start = std::chrono::steady_clock::now();
            (*index)->search(query, 200, 32);
            listed.push_back(millisecondsSince(start));
        }
        std::printf("  query %s %6.2f ms median of 31 for the best 20 with snippets (as disctool search), "
                    "%6.2f ms for the best 200 with 32 snippets (as the browser); about %zu matches\n",
                    query.c_str(), median(times), median(listed), found);
    }

#ifdef FULLTEXT_BENCH_BROWSER
    // The browser: Enter in the search box to rows on screen, the index open.
    setApplicationFolder(QString::fromStdString(discRoot.string()));
    TForm2 screen;
    screen.show();
    screen.FullText->setChecked(true);
    screen.Edit1->setText(QString::fromStdString(pair + " windows"));
    screen.BULabel1Click(screen.BULabel1); // the first search opens the index
    for (const auto waited = std::chrono::steady_clock::now(); millisecondsSince(waited) < 60000;) {
        if (screen.ListBox1->count() > 1)
            break;
        QTest::qWait(10);
    }
    std::vector<double> enters;
    for (int i = 0; i < 11; ++i) {
        start = std::chrono::steady_clock::now();
        QTest::keyClick(screen.Edit1, Qt::Key_Return);
        QCoreApplication::processEvents();
        enters.push_back(millisecondsSince(start));
    }
    std::printf("  browser: Enter to %d rows shown %.1f ms median of 11\n", screen.ListBox1->count(), median(enters));
#endif
    if (wrong)
        std::printf("full-text bench: %d wrong results\n", wrong);
    return wrong == 0 ? 0 : 1;
}
