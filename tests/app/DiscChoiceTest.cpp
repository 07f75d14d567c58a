// Choosing the disc as the program starts: what is said about a file that is
// no disc, and the chooser that follows, which takes a folder or an image.

#include "app/DiscChoice.h"
#include "platform/desktop/MessageBoxes.h"
#include "tests/support/ScriptedMessageBoxes.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Answers the next chooser, from inside its own loop.
void whenChooserShown(std::function<void(QFileDialog*)> answer)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            poll->stop();
            answer(dialog);
        }
    });
    poll->start(20);
}

bool hasLatinWords(const QString& text, const QString& except)
{
    QString rest = text;
    rest.remove(except);
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{4,}"));
    return rest.contains(word);
}

} // namespace

class DiscChoiceTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_home;
    QString m_image;
    ScriptedMessageBoxes* m_boxes = nullptr;

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config")));
        if (QStandardPaths::findExecutable("xorriso").isEmpty())
            QSKIP("xorriso is not installed");
        m_image = m_home.filePath("Magazine.iso");
        QCOMPARE(QProcess::execute("xorriso", { "-as", "mkisofs", "-quiet", "-J", "-R", "-input-charset", "GBK",
                                                "-o", m_image, QStringLiteral(DEMO_DISC_DIR) }),
                 0);
    }

    void init()
    {
        auto boxes = std::make_unique<ScriptedMessageBoxes>();
        m_boxes = boxes.get();
        platform::MessageBoxes::install(std::move(boxes));
    }

    // A damaged image is said so in the program's own language; the chooser
    // after it takes an image file, and that choice is the next start's disc.
    void aDamagedImageIsSaidSoAndAnImageMayBeChosenInstead()
    {
        const QString damaged = m_home.filePath("damaged.iso");
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(64 * 1024, '\x5a'));
        f.close();

        whenChooserShown([this](QFileDialog* dialog) { dialog->selectFile(m_image); static_cast<QDialog*>(dialog)->accept(); });
        const DiscChoice choice = chooseDisc(damaged, false, true);
        QCOMPARE(m_boxes->shown.size(), size_t(1));
        const QString said = m_boxes->shown.front().text;
        QVERIFY2(said.contains(damaged) && !hasLatinWords(said, damaged), qPrintable(said));
        QVERIFY(choice.disc.has_value());
        QVERIFY(choice.disc->isImage());

        const DiscChoice next = chooseDisc({}, false, false);
        QVERIFY(next.disc.has_value());
        QVERIFY(next.disc->isImage());
    }

    // After a folder that holds no disc, the chooser's 打开此文件夹 takes the
    // folder it shows; a damaged image chosen there is said so and asked again.
    void theChooserTakesTheFolderItShows()
    {
        QTemporaryDir plain;
        QFile f(plain.filePath("junk.iso"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("no disc");
        f.close();
        whenChooserShown([&](QFileDialog* dialog) {
            dialog->selectFile(plain.filePath("junk.iso"));
            static_cast<QDialog*>(dialog)->accept();
            whenChooserShown([](QFileDialog* again) {
                again->setDirectory(QStringLiteral(DEMO_DISC_DIR));
                for (QPushButton* button : again->findChildren<QPushButton*>())
                    if (button->text() == QStringLiteral("打开此文件夹"))
                        button->click();
            });
        });
        const DiscChoice choice = chooseDisc(plain.path(), false, true);
        QCOMPARE(m_boxes->shown.size(), size_t(2)); // the folder, then the junk image
        QVERIFY2(m_boxes->shown[1].text.contains(QStringLiteral("junk.iso")), qPrintable(m_boxes->shown[1].text));
        QVERIFY(choice.disc.has_value());
        QVERIFY(!choice.disc->isImage());
    }
};

QTEST_MAIN(DiscChoiceTest)
#include "DiscChoiceTest.moc"
