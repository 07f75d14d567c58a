#include "app/AppDisc.h"
#include "app/DiscApplication.h"
#include "app/TForm1.h"
#include "app/TForm2.h"
#include "app/TForm3.h"
#include "app/TForm4.h"
#include "app/TForm5.h"
#include "menu/ButtonMap.h"
#include "support/RecordingOpener.h"
#include "support/ScriptedMessageBoxes.h"
#include "transition/TTransitionView.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

// A copy of the demo disc with one file damaged at a time, taken through the
// screen that reads it as a user would, from the main menu: nothing crashes
// or hangs, the error is shown (once or twice, never in a loop), Escape still
// leads out, and nothing is written to the disc.
namespace {

enum class Damage { Missing, Empty, Truncated, Random, Folder, Unreadable, Oversized, Pipe };
enum class Screen { MainMenu, Archive, Games, Partner, Exit };
// What a damaged file of a kind must make the screen say.
enum class Says { NamesTheFile, BadButtonMap, Nothing, Anything };

struct DiscFile {
    const char* path;
    Screen screen;
    enum Kind { Picture, ButtonMap, Text, Music } kind;
};

const DiscFile Files[] = {
    { "BGPIC/main.jpg", Screen::MainMenu, DiscFile::Picture },
    { "BGPIC/mainhover.jpg", Screen::MainMenu, DiscFile::Picture },
    { "pubcd/2002.brf", Screen::MainMenu, DiscFile::ButtonMap },
    { "BGMUSIC/BgMusic.mp3", Screen::MainMenu, DiscFile::Music },
    { "BGPIC/ebook.jpg", Screen::Archive, DiscFile::Picture },
    { "DATA/2002/2002.znt", Screen::Archive, DiscFile::Text },
    { "BGPIC/soft.jpg", Screen::Games, DiscFile::Picture },
    { "sgame/plan/intensityshr.txt", Screen::Games, DiscFile::Text },
    { "sgame/plan/intensityshr.jpg", Screen::Games, DiscFile::Picture },
    { "BGPIC/oem.jpg", Screen::Partner, DiscFile::Picture },
    { "BGPIC/oemhover.jpg", Screen::Partner, DiscFile::Picture },
    { "pubcd/oem.brf", Screen::Partner, DiscFile::ButtonMap },
    { "BGPIC/exit.jpg", Screen::Exit, DiscFile::Picture },
};

const std::pair<const char*, Damage> Damages[] = {
    { "missing", Damage::Missing },     { "empty", Damage::Empty },   { "truncated", Damage::Truncated },
    { "random", Damage::Random },       { "folder", Damage::Folder }, { "unreadable", Damage::Unreadable },
    { "oversized", Damage::Oversized }, { "pipe", Damage::Pipe },
};

Says expected(DiscFile::Kind kind, Damage damage)
{
    if (kind == DiscFile::Music)
        return Says::Nothing; // the music is the screen's background: it just stays silent
    switch (damage) {
    case Damage::Missing:
        // The menu's own message for a missing map does not name it.
        return kind == DiscFile::ButtonMap ? Says::BadButtonMap : Says::NamesTheFile;
    case Damage::Folder:
    case Damage::Unreadable:
        return kind == DiscFile::ButtonMap ? Says::BadButtonMap : Says::NamesTheFile;
    case Damage::Oversized:
    case Damage::Pipe:
        return Says::NamesTheFile;
    case Damage::Empty:
    case Damage::Random:
        return kind == DiscFile::Picture ? Says::NamesTheFile
            : kind == DiscFile::ButtonMap ? Says::BadButtonMap
                                          : Says::Nothing;
    case Damage::Truncated:
        // Half a picture may still decode; half a map may still hold buttons.
        return kind == DiscFile::Text ? Says::Nothing : Says::Anything;
    }
    return Says::Anything;
}

// Every file of the disc with its size and modification time.
QMap<QString, QString> snapshot(const QString& root)
{
    QMap<QString, QString> files;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) == 0)
            files[path] = QStringLiteral("%1 %2.%3 %4")
                              .arg(info.st_size)
                              .arg(info.st_mtim.tv_sec)
                              .arg(info.st_mtim.tv_nsec)
                              .arg(info.st_mode);
    }
    return files;
}

void damage(const QString& path, Damage how)
{
    const QByteArray name = QFile::encodeName(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray original = file.readAll();
    file.close();
    QVERIFY(QFile::remove(path));
    auto write = [&](const QByteArray& bytes) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    switch (how) {
    case Damage::Missing: break;
    case Damage::Empty: write({}); break;
    case Damage::Truncated: write(original.left(original.size() / 2)); break;
    case Damage::Random: {
        std::mt19937 rng(2002);
        QByteArray bytes(original.size(), Qt::Uninitialized);
        for (char& c : bytes)
            c = static_cast<char>(rng());
        write(bytes);
        break;
    }
    case Damage::Folder: QVERIFY(QDir().mkdir(path)); break;
    case Damage::Unreadable:
        // Permissions do not stop root: a link to itself cannot be opened by anyone.
        QVERIFY(::symlink(QFileInfo(path).fileName().toLocal8Bit().constData(), name.constData()) == 0);
        break;
    case Damage::Oversized:
        // Sparse: bigger than any bound, yet it costs no disk space.
        write({});
        QVERIFY(::truncate(name.constData(), 256LL * 1024 * 1024) == 0);
        break;
    case Damage::Pipe: QVERIFY(::mkfifo(name.constData(), 0644) == 0); break;
    }
}

// Presses Escape on the modal screen once it is up and has settled (or, should
// it never settle, three seconds after it was shown), and closes it by force a
// while later, so that a screen ignoring the key fails the test instead of
// hanging it.
class EscapeWhenShown : public QObject {
public:
    EscapeWhenShown()
    {
        qApp->installEventFilter(this);
        m_giveUp.setSingleShot(true);
        QObject::connect(&m_giveUp, &QTimer::timeout, [this] { pressEscape(); });
        m_force.setSingleShot(true);
        QObject::connect(&m_force, &QTimer::timeout, [this] {
            if (m_screen && m_screen->isVisible()) {
                m_ignored = true;
                m_screen->done(0);
            }
        });
    }
    ~EscapeWhenShown() override { qApp->removeEventFilter(this); }
    bool ignored() const { return m_ignored; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* screen = qobject_cast<TScreen*>(watched);
        if (event->type() == QEvent::Show && screen && !m_screen) {
            m_screen = screen;
            // Out of the show event, once the screen has had its say.
            QObject::connect(screen, &TScreen::settled, this, [this] { pressEscape(); }, Qt::QueuedConnection);
            m_giveUp.start(3000);
        }
        return false;
    }

private:
    void pressEscape()
    {
        if (m_pressed || !m_screen || !m_screen->isVisible())
            return;
        m_pressed = true;
        m_giveUp.stop();
        QTest::keyClick(m_screen, Qt::Key_Escape);
        m_force.start(3000);
    }

    QTimer m_giveUp, m_force;
    QPointer<TScreen> m_screen;
    bool m_pressed = false;
    bool m_ignored = false;
};

} // namespace

Q_DECLARE_METATYPE(Damage)

class DamagedDiscTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_disc;
    std::unique_ptr<RecordingOpener> m_opener;

    void table(Screen screen)
    {
        QTest::addColumn<int>("file");
        QTest::addColumn<Damage>("damage");
        for (size_t f = 0; f < std::size(Files); ++f)
            if (Files[f].screen == screen)
                for (const auto& [name, how] : Damages)
                    QTest::addRow("%s %s", Files[f].path, name) << int(f) << how;
    }

    void run(Screen screen)
    {
        QFETCH(int, file);
        QFETCH(Damage, damage);
        const DiscFile& target = Files[file];
        const QString path = m_disc.filePath(target.path);
        const QString backup = m_home.filePath("original");
        QFile::remove(backup);
        QVERIFY(QFile::copy(path, backup));
        struct Restore { // the file comes back for the next row, whatever this one finds
            QString path, backup;
            ~Restore()
            {
                QProcess::execute("rm", { "-rf", path });
                QFile::rename(backup, path);
            }
        } restore { path, backup };
        ::damage(path, damage);
        if (QTest::currentTestFailed())
            return;
        const auto before = snapshot(m_disc.path());

        auto* boxes = new ScriptedMessageBoxes;
        platform::MessageBoxes::install(std::unique_ptr<platform::MessageBoxes>(boxes));
        {
            TForm1 menu;
            menu.show();
            QVERIFY(QTest::qWaitForWindowExposed(&menu));
            QTRY_VERIFY_WITH_TIMEOUT(!menu.VSS1->BgShow()->Busy(), 5000);
            static const char* const command[] = { "EXIT", "EBOOK", "GAME", "OEM", "EXIT" };
            const QByteArray cmd = command[int(screen)];
            EscapeWhenShown escape;
            if (screen == Screen::MainMenu) {
                // Escape on the main menu brings the exit screen, whose
                // Escape ends the program.
                QTest::keyClick(&menu, Qt::Key_Escape);
            } else {
                menu.VSS1BtnClick(nullptr, cmd, cmd[0]);
            }
            QVERIFY2(!escape.ignored(), "Escape did not leave the screen");
            QCOMPARE(menu.isVisible(), screen != Screen::Exit && screen != Screen::MainMenu);
        }
        QCoreApplication::processEvents();

        QStringList texts;
        for (const auto& box : boxes->shown)
            if (box.text != TForm5::ReaderQuestion) // asked whenever the partner menu opens
                texts << box.text;
        const QString listed = texts.join(" | ");
        QVERIFY2(texts.size() <= 2, qPrintable(listed));
        const QString fileName = QFileInfo(target.path).fileName();
        switch (expected(target.kind, damage)) {
        case Says::NamesTheFile:
            QVERIFY2(listed.contains(fileName, Qt::CaseInsensitive), qPrintable(listed));
            break;
        case Says::BadButtonMap:
            QVERIFY2(texts.size() == 1
                         && (texts[0] == menu::ButtonMap::MissingMessage || texts[0] == menu::ButtonMap::BadHeaderMessage),
                     qPrintable(listed));
            break;
        case Says::Nothing: QVERIFY2(texts.isEmpty(), qPrintable(listed)); break;
        case Says::Anything: break;
        }
        QCOMPARE(snapshot(m_disc.path()), before);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QProcess::execute("cp", { "-r", QStringLiteral(DEMO_DISC_DIR) + "/.", m_disc.path() }) == 0);
        setApplicationFolder(m_disc.path());
        qputenv("XDG_CONFIG_HOME", m_home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath("data").toUtf8());
        qputenv("XDG_DATA_DIRS", m_home.filePath("data").toUtf8());
        m_opener = std::make_unique<RecordingOpener>(m_home.path());
    }

    void mainMenu_data() { table(Screen::MainMenu); }
    void mainMenu() { run(Screen::MainMenu); }
    void archiveBrowser_data() { table(Screen::Archive); }
    void archiveBrowser() { run(Screen::Archive); }
    void gamesScreen_data() { table(Screen::Games); }
    void gamesScreen() { run(Screen::Games); }
    void partnerMenu_data() { table(Screen::Partner); }
    void partnerMenu() { run(Screen::Partner); }
    void exitScreen_data() { table(Screen::Exit); }
    void exitScreen() { run(Screen::Exit); }
};

// The program's own application object: it catches what escapes a handler.
int main(int argc, char** argv)
{
    DiscApplication app(argc, argv);
    DamagedDiscTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DamagedDiscTest.moc"
