#include "ArticleView.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "web/ArticleViewBackend.h"
#include "app/AssistiveTechnology.h"
#include "controls/ControlAccessibility.h"
#include "controls/DesignScale.h"
#include "disc/Disc.h"
#include "disc/Limits.h"
#include "platform/adapters/DiscFileDevice.h"
#include "platform/adapters/DiscLink.h"
#include "platform/adapters/Gbk.h"
#include "platform/pictures/JpegDecoder.h"
#include "platform/desktop/Launcher.h"
#include "platform/desktop/Module.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QAbstractScrollArea>
#include <QFile>
#include <QContextMenuEvent>
#include <QMenu>
#include <QOpenGLContext>
#include <QPainter>
#include <QFileInfo>
#include <QImageReader>
#include <QPageSize>
#include <QPdfWriter>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QWheelEvent>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <unistd.h>
#include <utility>

// Qt's own (since 5.4): the context every OpenGL context of the program
// shares with. Qt makes it at start when the web engine is linked in; with
// the engine loaded later, the program makes it just before.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

CreateArticleViewBackend loadModule()
{
    static CreateArticleViewBackend entry = [] () -> CreateArticleViewBackend {
        if (!QOpenGLContext::globalShareContext()) {
            auto* shared = new QOpenGLContext(qApp);
            shared->create();
            qt_gl_set_global_share_context(shared);
            // And says so, as the engine would have at start: without it the
            // engine draws pages another way, in which a page never learns
            // that the keys came to it (no link reached by Tab shows its ring,
            // nor matches :focus). Qt warns that the attribute belongs before
            // the application object; here is when the engine reads it.
            const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { });
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
            qInstallMessageHandler(previous);
        }
        // The engine reads its flags once, as the first view starts it.
        assistive::prepareWebEngine();
        QString why;
        auto create = reinterpret_cast<CreateArticleViewBackend>(
            platform::resolveModuleEntry(QStringLiteral("discfront-web.so"), DISCFRONT_ARTICLE_VIEW_ENTRY, &why));
        if (!create)
            std::fprintf(stderr, "discfront: the web view module cannot be loaded (%s); pages are shown plainly\n",
                         qPrintable(why));
        return create;
    }();
    return entry;
}

// What the view hands a page that asks for a file of the disc: the file
// found without regard to letter case, and never one outside the disc, by
// the disc's rule for links (see DiscLink.h).
QIODevice* openOnDisc(const disc::Disc& disc, QByteArray path, int& error)
{
    // The address's path starts at the disc's root.
    while (path.startsWith('/'))
        path.remove(0, 1);
    auto opened = platform::followLink(path, [&](const std::string& name) { return disc.open(name, disc::limits::PictureFileBytes); });
    if (opened)
        return new platform::DiscFileDevice(*opened);
    switch (opened.errorKind()) {
    case disc::ErrorKind::Missing:
        error = ENOENT;
        break;
    case disc::ErrorKind::TooLarge:
        error = EFBIG;
        break;
    default:
        error = EACCES;
    }
    return nullptr;
}

// The plain view's text widget, as assistive technologies see it.
class ReadingText : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
};

// What a screen reader is told of the plain view: a read-only text with a
// caret (AT-SPI's 'text'), which it reads whole or moves through by line,
// word and character. Qt presents a text browser as a label instead, which
// screen readers take for a line to be read once.
class ReadingTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadingTextAccessible(ReadingText* text)
        : QAccessibleWidget(text, QAccessible::EditableText)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        s.focusable = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int index, int* start, int* end) const override
    {
        const QTextCursor c = view()->textCursor();
        *start = *end = 0;
        if (index == 0 && c.hasSelection()) {
            *start = c.selectionStart();
            *end = c.selectionEnd();
        }
    }
    int selectionCount() const override { return view()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index != 0)
            return;
        QTextCursor c = view()->textCursor();
        c.clearSelection();
        view()->setTextCursor(c);
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            view()->setTextCursor(range(start, end));
    }
    int cursorPosition() const override { return view()->textCursor().position(); }
    void setCursorPosition(int position) override { view()->setTextCursor(range(position, position)); }
    QString text(int start, int end) const override
    {
        QString text = range(start, end).selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        return text;
    }
    int characterCount() const override { return view()->document()->characterCount() - 1; }
    QRect characterRect(int offset) const override
    {
        QTextCursor c = range(offset, offset);
        const QRect before = view()->cursorRect(c);
        c.movePosition(QTextCursor::NextCharacter);
        const QRect after = view()->cursorRect(c);
        QRect r = before;
        if (after.top() == before.top() && after.left() > before.left())
            r.setRight(after.left() - 1);
        return QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return view()->cursorForPosition(view()->viewport()->mapFromGlobal(point)).position();
    }
    void scrollToSubstring(int start, int end) override
    {
        view()->setTextCursor(range(start, end));
        view()->ensureCursorVisible();
    }
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = offset;
        *end = std::min(offset + 1, characterCount());
        return {};
    }

    using QAccessibleWidget::text;

private:
    ReadingText* view() const { return static_cast<ReadingText*>(widget()); }
    QTextCursor range(int start, int end) const
    {
        const int last = characterCount();
        QTextCursor c(view()->document());
        c.setPosition(std::clamp(start, 0, last));
        c.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
        return c;
    }
};

QAccessibleInterface* readingTextAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("QTextBrowser"))
        if (auto* text = dynamic_cast<ReadingText*>(object))
            return new ReadingTextAccessible(text);
    return nullptr;
}

// Before the first plain view exists: Qt keeps the first interface it
// made for a widget.
void installReadingTextAccessible()
{
    static const bool installed = (QAccessible::installFactory(readingTextAccessible), true);
    Q_UNUSED(installed);
}

// The plain view: Qt's rich text view, which follows links within the disc
// and keeps a history. It reads what a page shows (pictures, style sheets)
// from the disc, as the web view does, and its text is GBK like the rest of
// the disc's. It stands in when the web engine cannot be had, and it is the
// reading view for a screen reader: unlike the engine's page, it offers its
// text with a caret to assistive technologies (AT-SPI's Text interface), so
// that say-all and reading by line, word or character work.
class PlainArticleView : public ArticleViewBackend {
public:
    PlainArticleView(QWidget* parent, ArticleViewHost host)
        : m_view((installReadingTextAccessible(), new Browser(parent, host)))
        , m_host(std::move(host))
    {
        m_view->setOpenLinks(false);
        m_view->setOpenExternalLinks(false);
        // A caret the reader moves through the text, as a screen reader's
        // caret reading needs; links are still reached by Tab and followed
        // by Enter.
        m_view->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);
        m_view->setAccessibleName(QStringLiteral("文章"));
        QObject::connect(m_view, &QTextBrowser::anchorClicked, m_view, [this](const QUrl& link) {
            const QUrl url = m_view->source().resolved(link);
            if (url.scheme() == QLatin1String(DiscScheme))
                load(url);
            else if ((url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
                     && url.isValid() && !url.host().isEmpty() && m_host.openInBrowser)
                m_host.openInBrowser(QUrl(url.toString(QUrl::FullyEncoded), QUrl::StrictMode));
        });
    }
    QWidget* widget() override { return m_view; }
    void load(const QUrl& url) override
    {
        m_view->setExtraSelections({}); // the marks were the last page's
        m_view->setSource(url, QTextDocument::HtmlResource);
        // Named by its title, as the web view's document is.
        const QString title = m_view->documentTitle().simplified();
        m_view->setAccessibleName(title.isEmpty() ? QStringLiteral("文章") : controls::accessibleText(title));
        if (m_host.loadFinished)
            m_host.loadFinished(!m_view->document()->isEmpty());
    }
    QUrl url() const override { return m_view->source(); }
    void back() override
    {
        m_view->setExtraSelections({});
        m_view->backward();
    }
    void forward() override
    {
        m_view->setExtraSelections({});
        m_view->forward();
    }
    double zoomFactor() const override { return m_zoom; }
    void setZoomFactor(double factor) override
    {
        // The text at the font the view was laid out with, times the factor
        // (the reader's zoom and the screen's): exact at every step, and
        // back to that font at 1.
        if (!m_laidOutFont)
            m_laidOutFont = m_view->font();
        m_zoom = factor;
        QFont shown = *m_laidOutFont;
        if (shown.pixelSize() > 0)
            shown.setPixelSize(std::max(1, qRound(shown.pixelSize() * factor)));
        else
            shown.setPointSizeF(shown.pointSizeF() * factor);
        m_view->setFont(shown);
    }
    void runJavaScript(const QString&, std::function<void(const QVariant&)> done) override
    {
        if (done)
            done(QVariant());
    }
    void findText(const QString& text, bool backward, std::function<void(int, int)> done) override
    {
        QTextDocument* document = m_view->document();
        QTextCursor at = m_view->textCursor();
        QList<QTextCursor> found;
        if (!text.isEmpty())
            for (QTextCursor c = document->find(text, 0); !c.isNull(); c = document->find(text, c))
                found << c;
        if (found.isEmpty()) {
            at.clearSelection();
            m_view->setTextCursor(at);
            if (done)
                done(0, 0);
            return;
        }
        // From the match selected now to its neighbour. A text typed further
        // no longer matches the selection: it is found from where that
        // started, so the mark stays put while the reader types.
        std::optional<qsizetype> next;
        for (qsizetype i = 0; i < found.size() && !next; ++i)
            if (found[i].selectionStart() == at.selectionStart() && found[i].selectionEnd() == at.selectionEnd())
                next = backward ? i - 1 : i + 1;
        if (!next) {
            next = backward && !at.hasSelection() ? found.size() - 1 : 0;
            for (qsizetype i = 0; i < found.size() && at.hasSelection(); ++i)
                if (found[i].selectionStart() >= at.selectionStart()) {
                    next = i;
                    break;
                }
        }
        const qsizetype marked = (*next + found.size()) % found.size();
        m_view->setTextCursor(found[marked]);
        m_view->ensureCursorVisible();
        if (done)
            done(int(marked + 1), int(found.size()));
    }
    // Marks each occurrence of the words, without regard to case, as the
    // web view's script does, and brings the first into view; the caret
    // stays where it was.
    void markWords(const QStringList& words)
    {
        QList<QTextEdit::ExtraSelection> marks;
        QTextCursor first;
        for (const QString& word : words) {
            if (word.isEmpty())
                continue;
            for (QTextCursor c = m_view->document()->find(word, 0); !c.isNull(); c = m_view->document()->find(word, c)) {
                QTextEdit::ExtraSelection mark;
                mark.cursor = c;
                mark.format.setBackground(QColor(0xed, 0xbf, 0x45));
                marks << mark;
                if (first.isNull() || c.selectionStart() < first.selectionStart())
                    first = c;
            }
        }
        m_view->setExtraSelections(marks);
        if (!first.isNull()) {
            const QRect at = m_view->cursorRect(first);
            m_view->verticalScrollBar()->setValue(m_view->verticalScrollBar()->value() + at.center().y() - m_view->viewport()->height() / 2);
        }
    }
    // Printing comes with the web engine's module; a PDF is written here.
    void print(QWidget*, std::function<void(bool, const QString&)> done) override
    {
        if (done)
            done(false, QString());
    }
    void printToPdf(const QString& file, std::function<void(bool)> done) override
    {
        {
            QPdfWriter writer(file);
            writer.setPageSize(QPageSize(QPageSize::A4));
            m_view->document()->print(&writer);
        }
        if (done)
            done(QFileInfo(file).size() > 0);
    }

private:
    class Browser : public ReadingText {
    public:
        Browser(QWidget* parent, const ArticleViewHost& host)
            : ReadingText(parent)
            , m_host(host)
        {
        }
        // Tab goes from link to link in the text, selecting each, before it
        // leaves the page; the caret goes with it. Qt tells assistive
        // technologies nothing of that move: they are told here, so that a
        // screen reader reads the link reached.
        bool focusNextPrevChild(bool next) override
        {
            const QTextCursor before = textCursor();
            const bool moved = ReadingText::focusNextPrevChild(next);
            const QTextCursor after = textCursor();
            if (moved && hasFocus() && after != before && after.hasSelection()) {
                QAccessibleTextSelectionEvent selected(this, after.selectionStart(), after.selectionEnd());
                selected.setCursorPosition(after.position());
                QAccessible::updateAccessibility(&selected);
                QAccessibleTextCursorEvent caret(this, after.position());
                QAccessible::updateAccessibility(&caret);
            }
            return moved;
        }
        void contextMenuEvent(QContextMenuEvent* event) override
        {
            QMenu* menu = createStandardContextMenu(event->pos());
            menu->setAttribute(Qt::WA_DeleteOnClose);
            if (m_host.pageActions) {
                menu->addSeparator();
                menu->addActions(m_host.pageActions());
            }
            menu->popup(event->globalPos());
        }
        // Everything a page shows comes from its own disc, through the same
        // confined lookup as the web view's (no file:, no network), read
        // within the bounds of the disc's pages and pictures. What is not
        // found there is answered with nothing to show, never with no
        // answer: given none, Qt reads the name itself, as a path of the
        // file system (the document's loader, and the image handler's
        // direct load of a picture it could not get).
        QVariant loadResource(int type, const QUrl& name) override
        {
            QVariant found = fromDisc(type, name);
            if (type == QTextDocument::ImageResource && found.value<QImage>().isNull()) {
                static const QImage nothing = [] {
                    QImage blank(1, 1, QImage::Format_ARGB32);
                    blank.fill(Qt::transparent);
                    return blank;
                }();
                return nothing;
            }
            return found.isNull() ? QVariant(QString()) : found;
        }

    private:
        QVariant fromDisc(int type, const QUrl& name)
        {
            const QUrl url = source().resolved(name);
            if (url.scheme() != QLatin1String(DiscScheme) || url.host() != m_host.discHost || !m_host.openOnDisc)
                return {};
            int error = 0;
            const std::unique_ptr<QIODevice> file(
                m_host.openOnDisc(platform::linkPathBytes(url), error));
            if (!file)
                return {};
            switch (type) {
            case QTextDocument::HtmlResource:
            case QTextDocument::StyleSheetResource: {
                if (file->size() > qint64(disc::limits::PageFileBytes))
                    return {};
                return platform::fromGbk(file->readAll());
            }
            case QTextDocument::ImageResource: {
                QImageReader reader(file.get());
                const QSize size = reader.size();
                if (!size.isValid() || !platform::pictureSizeAllowed(size.width(), size.height()))
                    return {};
                return reader.read();
            }
            default:
                return {};
            }
        }

        ArticleViewHost m_host;
    };

    Browser* m_view;
    ArticleViewHost m_host;
    double m_zoom = 1.0;
    std::optional<QFont> m_laidOutFont;
};

// The ring round the page while the keys go to it: the page is a stop of
// the keyboard's like any control, and nothing of its own says it has them.
// It lies over the page's edge, letting the pointer through.
class PageFocusRing : public QWidget {
public:
    explicit PageFocusRing(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        controls::drawFocusRing(painter, rect());
    }
    void resizeEvent(QResizeEvent*) override
    {
        // Only the ring is this widget's: the page shows through the rest.
        setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(2, 2, -2, -2))));
    }
};

} // namespace

ArticleView::ArticleView(const disc::Disc& disc, QWidget* parent)
    : QWidget(parent)
{
    // Each view's pages have addresses of their own, so a page never reaches
    // another view's disc.
    static int views = 0;
    m_discHost = QStringLiteral("disc%1").arg(++views);
    ArticleViewHost host;
    host.discHost = m_discHost;
    host.loadFinished = [this](bool ok) { emit loadFinished(ok); };
    host.openInBrowser = [](const QUrl& url) { platform::Launcher::openWebAddress(url); };
    host.openOnDisc = [disc](const QByteArray& path, int& error) { return openOnDisc(disc, path, error); };
    host.pageActions = [this] { return m_pageActions; };
    if (usesReadingView()) {
        // Nothing of the web engine is loaded, nor warmed.
    } else if (CreateArticleViewBackend create = loadModule()) {
        m_backend.reset(create(ArticleViewBackend::Version, this, host));
        // A module left from another version of the program refuses.
        static bool said = false;
        if (!m_backend && !std::exchange(said, true))
            std::fprintf(stderr, "discfront: the web view module is of another version; pages are shown plainly\n");
    }
    m_webEngine = static_cast<bool>(m_backend);
    if (!m_backend)
        m_backend = std::make_unique<PlainArticleView>(this, host);
    // Full screen, the page grows by the zoom (see setDesignScale), the
    // plain view's text too.
    setProperty(design::OwnFontProperty, true);
    setFocusProxy(m_backend->widget());
    m_backend->widget()->setGeometry(rect());
    m_focusRing = new PageFocusRing(this);
    m_focusRing->setGeometry(rect());
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool inside = now && (now == this || isAncestorOf(now));
        if (inside == m_focusRing->isVisible())
            return;
        m_focusRing->setVisible(inside);
        if (inside)
            m_focusRing->raise();
    });
    // The page's widgets are made by the web engine when it needs them, at
    // times of its own: every widget inside the view is watched, those made
    // later as they come.
    watch(this);
}

ArticleView::~ArticleView() = default;

void ArticleView::watch(QObject* object)
{
    if (!object->isWidgetType())
        return;
    object->installEventFilter(this);
    for (QObject* child : object->children())
        watch(child);
}

bool ArticleView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
        watch(static_cast<QChildEvent*>(event)->child());
        break;
    case QEvent::MouseButtonPress:
        // The mouse's back and forward buttons, anywhere over the page.
        if (watched->isWidgetType()) {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            if (button == Qt::BackButton || button == Qt::ForwardButton) {
                if (button == Qt::BackButton)
                    back();
                else
                    forward();
                return true;
            }
        }
        break;
    case QEvent::Wheel:
        if (watched->isWidgetType()) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                emit zoomWheeled(wheel->angleDelta().y());
                return true;
            }
        }
        break;
    case QEvent::KeyPress:
        // The web engine hands every key to its page, Esc too: Esc is the
        // screen's, as from any other control.
        if (watched->isWidgetType() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && parentWidget()) {
            QCoreApplication::sendEvent(parentWidget(), event);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool ArticleView::usesReadingView()
{
    const QByteArray chosen = qgetenv("DISCFRONT_READING_VIEW");
    if (chosen == "0" || chosen == "1")
        return chosen == "1";
    return assistive::listening();
}

bool ArticleView::hasPage(const disc::Disc& disc, const QString& page)
{
    int error = 0;
    return std::unique_ptr<QIODevice>(openOnDisc(disc, page.toUtf8(), error)) != nullptr;
}

QWidget* ArticleView::pageWidget() const
{
    // The web engine paints in a widget of its own inside its view; a plain
    // view paints in its scroll area's viewport.
    QWidget* view = m_backend->widget();
    if (auto* area = qobject_cast<QAbstractScrollArea*>(view))
        return area->viewport();
    return view->focusProxy() ? view->focusProxy() : view;
}

void ArticleView::load(const QUrl& url) { m_backend->load(url); }
QUrl ArticleView::url() const { return m_backend->url(); }
void ArticleView::back() { m_backend->back(); }
void ArticleView::forward() { m_backend->forward(); }
double ArticleView::zoomFactor() const { return m_backend->zoomFactor() / m_designScale; }
void ArticleView::setZoomFactor(double factor) { m_backend->setZoomFactor(factor * m_designScale); }

void ArticleView::setDesignScale(qreal factor)
{
    if (factor <= 0 || factor == m_designScale)
        return;
    const double zoom = zoomFactor();
    m_designScale = factor;
    setZoomFactor(zoom);
}

void ArticleView::runJavaScript(const QString& script, std::function<void(const QVariant&)> done)
{
    m_backend->runJavaScript(script, std::move(done));
}

void ArticleView::findText(const QString& text, bool backward, std::function<void(int, int)> done)
{
    m_backend->findText(text, backward, std::move(done));
}

void ArticleView::print(QWidget* dialogParent, std::function<void(bool, const QString&)> done)
{
    m_backend->print(dialogParent, std::move(done));
}

void ArticleView::printToPdf(const QString& file, std::function<void(bool)> done)
{
    m_backend->printToPdf(file, std::move(done));
}

QString ArticleView::pagePath(const QUrl& url) const
{
    const QUrl disc = discUrl(QString());
    if (url.scheme() != disc.scheme() || url.host() != disc.host())
        return {};
    return url.path();
}

bool ArticleView::shows(const QString& relative) const
{
    const QUrl shown = url(), asked = discUrl(relative);
    return shown.scheme() == asked.scheme() && shown.host() == asked.host()
        && shown.path().compare(asked.path(), Qt::CaseInsensitive) == 0;
}

namespace {

// A script that marks each occurrence of the words in the page's text (not
// in its markup) and brings the first into view.
QString markWordsScript(const QStringList& words)
{
    QJsonArray list;
    for (const QString& w : words)
        list.append(w);
    return QStringLiteral(R"((function (words) {
  if (!document.body || !words.length) return;
  const esc = s => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const pattern = new RegExp(words.map(esc).join('|'), 'gi');
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  const nodes = [];
  for (let n; (n = walker.nextNode());)
    if (n.parentNode && !/^(script|style|mark)$/i.test(n.parentNode.nodeName)) nodes.push(n);
  let first = null;
  for (const node of nodes) {
    const text = node.nodeValue;
    pattern.lastIndex = 0;
    if (!pattern.test(text)) continue;
    pattern.lastIndex = 0;
    const parts = document.createDocumentFragment();
    let at = 0;
    for (let m; (m = pattern.exec(text));) {
      if (m.index > at) parts.appendChild(document.createTextNode(text.slice(at, m.index)));
      const mark = document.createElement('mark');
      mark.className = 'discfront-found';
      mark.style.background = '#edbf45';
      mark.textContent = m[0];
      parts.appendChild(mark);
      first = first || mark;
      at = m.index + m[0].length;
    }
    if (at < text.length) parts.appendChild(document.createTextNode(text.slice(at)));
    node.parentNode.replaceChild(parts, node);
  }
  if (first) first.scrollIntoView({block: 'center'});
})(%1);)")
        .arg(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
}

} // namespace

void ArticleView::markWords(const QStringList& words)
{
    if (auto* plain = dynamic_cast<PlainArticleView*>(m_backend.get()))
        plain->markWords(words);
    else
        runJavaScript(markWordsScript(words));
}

void ArticleView::openMarked(const QString& relative, const QStringList& words)
{
    connect(this, &ArticleView::loadFinished, this, [this, words](bool) { markWords(words); }, Qt::SingleShotConnection);
    open(relative);
}

QUrl ArticleView::discUrl(const QString& relative) const
{
    QString path = QString(relative).replace('\\', '/');
    if (!path.startsWith('/'))
        path.prepend('/');
    QUrl url;
    url.setScheme(QString::fromLatin1(DiscScheme));
    url.setHost(m_discHost);
    url.setPath(path);
    return url;
}

void ArticleView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_backend->widget()->setGeometry(rect());
    m_focusRing->setGeometry(rect());
}
