#include "TVSS.h"

#include "controls/TBULabel.h"

#include "ButtonMap.h"
#include "controls/ControlAccessibility.h"
#include "controls/DesignScale.h"
#include "disc/Limits.h"
#include "disc/Text936.h"
#include "platform/adapters/DiscError.h"
#include "platform/adapters/ErrorText.h"
#include "platform/adapters/Gbk.h"
#include "platform/desktop/MessageBoxes.h"
#include "platform/pictures/PictureFile.h"
#include "platform/adapters/PlainText.h"
#include "platform/pictures/QtAdapters.h"

#include <QApplication>
#include <QBuffer>
#include <QWindow>
#include <QFile>
#include <QImageReader>

#include <cstdlib>
#include <cstring>
#include <utility>

TVSS::TVSS(QObject* owner)
    : QObject(owner)
{
}

TVSS::~TVSS()
{
    setHourglass(false);
    FreeButtons();
    delete m_bgShow.data();
}

void TVSS::AttachForm(QWidget* form)
{
    m_currentButton = 0;
    m_bgShow = new TTransitionView(form);
    Parent = form;
    m_bgShow->setAlign(alClient);
    m_bgShow->setBgMode(bmCentered);
    m_bgShow->OnComplete = [this](QObject* s) { BgShowComplete(s); };
    m_bgShow->OnMouseMove = [this](QObject* s, Qt::MouseButtons b, int x, int y) { BgMouseMove(s, b, x, y); };
    m_bgShow->OnMouseUp = [this](QObject* s, Qt::MouseButton b, int x, int y) { BgMouseUp(s, b, x, y); };
    m_bgShow->show();
    m_hoverBitmap = gfx::Bitmap();
}

void TVSS::setHourglass(bool on)
{
    if (on == m_hourglass)
        return;
    m_hourglass = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TVSS::ShowBackground()
{
    // Over a window not yet on screen (the opening) the hourglass comes with
    // the first frame: no pointer can be over it before, and loading the
    // cursor theme would hold that frame back.
    QObject::disconnect(m_hourglassOnFirstFrame);
    const QWindow* window = Parent ? Parent->window()->windowHandle() : nullptr;
    if (IsExecute && (!window || !window->isExposed()))
        m_hourglassOnFirstFrame = connect(
            m_bgShow, &TCustomTransitionView::firstFramePainted, this,
            [this] {
                if (IsExecute && m_bgShow && m_bgShow->Busy())
                    setHourglass(true);
            },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    else
        setHourglass(true);
    m_currentButton = 0;
    // Without a transition a JPEG hover picture is decoded on another core
    // while the background is. With one it is read once the first frame is
    // on screen: no button lights before the transition ends, and on a
    // single core that frame would otherwise wait for both pictures.
    if (!IsExecute && isJpegName(HoverPicture))
        platform::prefetchPictures(m_disc, { QFile::encodeName(HoverPicture).toStdString() });
    QObject::disconnect(m_hoverOnFirstFrame);
    m_hoverPending = false;
    try {
        if (IsExecute) {
            m_bgShow->Picture()->setGraphic(backgroundPicture());
            if (ShowStyle <= 0)
                ShowStyle = 1;
            m_bgShow->setStyle(static_cast<uint8_t>(ShowStyle & 0xFF));
            if (ExecStep <= 0)
                ExecStep = 20;
            m_bgShow->setStep(ExecStep & 0xFFFF);
            m_bgShow->Execute();
        } else {
            m_bgShow->Clear();
            m_bgShow->BgPicture()->setGraphic(backgroundPicture());
        }
        if (IsExecute && m_bgShow->Busy()) {
            // Its errors are shown then, over the first frame, and the screen
            // goes on as with a bitmap that cannot be read.
            m_hoverPending = true;
            m_hoverOnFirstFrame = connect(
                m_bgShow, &TCustomTransitionView::firstFramePainted, this, [this] { loadPendingHoverPicture(); },
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        } else {
            loadHoverPicture();
        }
    } catch (...) {
        // The screen decides what a missing picture means; the pointer should
        // not stay an hourglass meanwhile.
        QObject::disconnect(m_hourglassOnFirstFrame);
        setHourglass(false);
        throw;
    }
    if (!IsExecute)
        BgShowComplete(this);
}

gfx::Bitmap TVSS::backgroundPicture() const
{
    auto picture = platform::loadPicture(m_disc, QFile::encodeName(BgPicture).toStdString());
    if (!picture)
        throw platform::DiscError(platform::errorText(picture));
    return std::move(*picture);
}

bool TVSS::isJpegName(const QString& file)
{
    const int dot = file.lastIndexOf('.');
    const QByteArray extension = dot < 0 ? QByteArray() : file.mid(dot).toLatin1();
    return text936::raiseAscii(extension.toStdString()) == ".JPG";
}

void TVSS::loadHoverPicture()
{
    if (isJpegName(HoverPicture)) {
        auto jpeg = platform::loadJpeg(m_disc, QFile::encodeName(HoverPicture).toStdString());
        if (!jpeg)
            throw platform::DiscError(platform::errorText(jpeg));
        m_hoverBitmap = std::move(*jpeg);
        return;
    }
    QBuffer buffer;
    if (auto bytes = m_disc.readWhole(QFile::encodeName(HoverPicture).toStdString(), disc::limits::PictureFileBytes))
        buffer.setData(QByteArray::fromStdString(*bytes));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    const QSize size = reader.size();
    const QImage image = platform::pictureSizeAllowed(size.width(), size.height()) ? reader.read() : QImage();
    if (image.isNull()) {
        platform::MessageBoxes::current().show(Parent, QStringLiteral("Load HoverFile Error!"),
                                               QStringLiteral("Error"), platform::BoxIcon::Error,
                                               platform::BoxButtons::Ok);
        return;
    }
    m_hoverBitmap = platform::fromQImage(image);
}

void TVSS::loadPendingHoverPicture()
{
    QObject::disconnect(m_hoverOnFirstFrame);
    if (std::exchange(m_hoverPending, false))
        loadHoverPicture();
}

void TVSS::BgShowComplete(QObject*)
{
    // A transition whose frames never reached the screen (a hidden window)
    // still leaves its hover picture behind; out of this handler, whose
    // caller is the view's own.
    if (m_hoverPending)
        QMetaObject::invokeMethod(this, [this] { loadPendingHoverPicture(); }, Qt::QueuedConnection);
    fire(OnCompleted, this);
    IsExecute = false;
    QObject::disconnect(m_hourglassOnFirstFrame);
    setHourglass(false);
}

bool TVSS::LoadButtons(const QString& fileName)
{
    FreeButtons();
    const menu::ButtonMap map = menu::readButtonMapFile(m_disc, QFile::encodeName(fileName).toStdString());
    using disc::ErrorKind;
    if (map.stoppedBy(ErrorKind::Missing) || map.stoppedBy(ErrorKind::Malformed)) {
        platform::MessageBoxes::current().show(Parent, platform::errorText(*map.error),
                                               QStringLiteral("Error"), platform::BoxIcon::Error,
                                               platform::BoxButtons::Ok);
        return false;
    }
    if (map.stoppedBy(ErrorKind::Unreadable) || map.stoppedBy(ErrorKind::TooLarge) || map.stoppedBy(ErrorKind::OutsideDisc))
        throw platform::DiscError(platform::errorText(*map.error));
    m_buttonCount = map.buttonCount();
    // The table holds only what the file could describe: entries past the
    // last block stay empty, so a huge count costs nothing.
    m_buttons.resize(map.blocks.size());
    for (size_t i = 0; i < map.blocks.size(); ++i) {
        const menu::ButtonBlock& block = map.blocks[i];
        auto* image = new TImageEx(Parent);
        m_buttons[i].Image = image;
        image->setCursor(Qt::PointingHandCursor);
        image->OnMouseUp = [this](QObject* s, Qt::MouseButton b, int x, int y) { BtnMouseUp(s, b, x, y); };
        image->OnMouseMove = [this](QObject* s, Qt::MouseButtons b, int x, int y) { BtnMouseMove(s, b, x, y); };
        image->OnMouseLeave = [this](QObject* s) { BtnMouseLeave(s); };
        // Keyboard and screen-reader access: Tab moves through the buttons in
        // file order, an arrow key to the nearest button that way on the
        // picture; the one in focus lights as under the pointer. Enter,
        // Space or a screen reader's Press report it as a click.
        image->setFocusPolicy(Qt::TabFocus);
        image->OnFocusIn = [this](QObject* s) { BtnFocusIn(s); };
        image->OnFocusOut = [this](QObject* s) { BtnMouseLeave(s); };
        image->OnActivate = [this](QObject* s) { BtnMouseUp(s, Qt::LeftButton, 0, 0); };
        image->OnArrowKey = [this](QObject* s, Qt::Key key) { BtnArrowKey(s, key); };
        image->setGeometry(block.left, block.top, std::max(0, block.width), std::max(0, block.height));
        image->Tag = static_cast<int>(i);
        std::memcpy(m_buttons[i].CmdLine.data(), block.cmdLine.data(),
                    std::min(block.cmdLine.size(), m_buttons[i].CmdLine.size()));
        const QString hint = platform::fromGbk(QByteArray::fromStdString(block.hint));
        image->setToolTip(platform::plainHint(hint));
        // A button without a hint is named by its command word rather than
        // not at all.
        const std::string command(m_buttons[i].CmdLine.data(), qstrnlen(m_buttons[i].CmdLine.data(), m_buttons[i].CmdLine.size()));
        if (const char* caption = captionOf(command)) {
            // What the picture shows is the name, the hint what it says more.
            image->setAccessibleName(QString::fromUtf8(caption));
            if (hint != image->accessibleName())
                image->setAccessibleDescription(controls::accessibleText(hint));
        } else {
            image->setAccessibleName(controls::accessibleText(hint.isEmpty() ? QString::fromLatin1(command) : hint));
        }
        image->show();
    }
    if (map.stoppedBy(ErrorKind::BadValue))
        throw platform::DiscError(platform::errorText(*map.error));
    if (map.capped)
        platform::MessageBoxes::current().show(
            Parent,
            QStringLiteral("%1 asks for %2 buttons; only the first %3 are shown.")
                .arg(fileName)
                .arg(map.count)
                .arg(disc::limits::MaxButtons),
            QStringLiteral("Error"), platform::BoxIcon::Warning, platform::BoxButtons::Ok);
    return true;
}

const char* TVSS::captionOf(const std::string& command) const
{
    const std::string compared = RaiseCommands ? text936::raiseAscii(command) : command;
    for (const disc::layout::Caption& c : Captions)
        if (compared == c.command)
            return c.caption;
    return nullptr;
}

void TVSS::FreeButtons()
{
    for (ButtonEntry& entry : m_buttons) {
        if (entry.Image) {
            entry.Image->hide();
            delete entry.Image.data();
        }
        entry.Image = nullptr;
    }
    m_buttons.clear();
    m_buttonCount = 0;
}

TImageEx* TVSS::button(int i) const
{
    if (i < 0 || static_cast<size_t>(i) >= m_buttons.size())
        return nullptr;
    return m_buttons[static_cast<size_t>(i)].Image.data();
}

bool TVSS::isLit(int i) const
{
    TImageEx* image = button(i);
    return image && image->hasPicture();
}

void TVSS::light(int i)
{
    TImageEx* image = button(i);
    if (!image)
        return;
    // A plain copy of the button's rectangle of the hover picture; what lies
    // outside the hover picture stays black. The rectangle is the button's
    // place in the layout, wherever full screen puts it.
    const QRect place = design::geometry(image);
    gfx::Bitmap lit(std::max(1, place.width()), std::max(1, place.height()));
    lit.draw(m_hoverBitmap, -place.x(), -place.y());
    image->setPicture(platform::toQImage(lit).copy());
}

void TVSS::unlight(int i)
{
    if (TImageEx* image = button(i))
        image->clearPicture();
}

void TVSS::BtnMouseMove(QObject* sender, Qt::MouseButtons, int, int)
{
    if (m_bgShow && m_bgShow->Busy())
        return;
    auto* image = qobject_cast<TImageEx*>(sender);
    if (!image || image->hasPicture())
        return;
    loadPendingHoverPicture();
    const int i = image->Tag;
    if (m_currentButton != i && isLit(m_currentButton))
        unlight(m_currentButton);
    m_currentButton = i;
    try {
        light(i);
    } catch (...) {
        // Lighting is decoration: a failure is not worth a word.
    }
}

void TVSS::BtnFocusIn(QObject* sender)
{
    auto* image = qobject_cast<TImageEx*>(sender);
    if (!image)
        return;
    // Only the user's own Tab or arrow key lights a button: the focus that a
    // window hands back when it is activated again goes to the screen.
    // The button given the focus back after its screen keeps it, unlit.
    const Qt::FocusReason reason = image->focusInReason();
    if (!reachedByKeyboard(reason)) {
        if (image == m_focusReturnedTo)
            return;
        if (Parent)
            Parent->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_focusReturnedTo = nullptr;
    BtnMouseMove(sender, Qt::NoButton, 0, 0);
}

void TVSS::returnFocusTo(QObject* button)
{
    auto* image = qobject_cast<TImageEx*>(button);
    if (!image || image->Tag < 0 || this->button(image->Tag) != image || !image->isVisible())
        return;
    m_focusReturnedTo = image;
    // While the window is not yet active again this only marks the button
    // as the one its activation hands the focus to.
    image->setFocus(Qt::OtherFocusReason);
}

void TVSS::BtnArrowKey(QObject* sender, Qt::Key key)
{
    auto* image = qobject_cast<TImageEx*>(sender);
    if (!image)
        return;
    // With nothing that way the focus stays: no wrapping round to a button
    // that lies the other way.
    if (TImageEx* next = neighbour(image, key))
        next->setFocus(key == Qt::Key_Right || key == Qt::Key_Down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

TImageEx* TVSS::neighbour(const TImageEx* from, Qt::Key key) const
{
    // Measured between centres: the distance that way, plus twice the
    // distance across, so that the button in line beats a nearer one off to
    // the side. A tie goes to the first in file order.
    const QPoint origin = from->geometry().center();
    TImageEx* best = nullptr;
    qint64 bestScore = 0;
    for (const ButtonEntry& entry : m_buttons) {
        TImageEx* image = entry.Image.data();
        if (!image || image == from || !image->isVisibleTo(Parent) || !image->isEnabled() || image->width() <= 0
            || image->height() <= 0)
            continue;
        const QPoint d = image->geometry().center() - origin;
        qint64 along = 0, across = 0;
        switch (key) {
        case Qt::Key_Right: along = d.x(); across = d.y(); break;
        case Qt::Key_Left: along = -d.x(); across = d.y(); break;
        case Qt::Key_Down: along = d.y(); across = d.x(); break;
        case Qt::Key_Up: along = -d.y(); across = d.x(); break;
        default: return nullptr;
        }
        if (along <= 0)
            continue;
        const qint64 score = along + 2 * std::abs(across);
        if (!best || score < bestScore) {
            best = image;
            bestScore = score;
        }
    }
    return best;
}

void TVSS::BgMouseUp(QObject*, Qt::MouseButton button, int x, int y)
{
    // The background holds the pointer from the press on: a right or middle
    // release over a button still belongs to that button.
    if (button == Qt::LeftButton || !m_bgShow || !Parent)
        return;
    const QPoint inParent = m_bgShow->mapTo(Parent, QPoint(x, y));
    for (const ButtonEntry& entry : m_buttons) {
        TImageEx* image = entry.Image.data();
        if (image && image->isVisible() && image->geometry().contains(inParent)) {
            const QPoint local = image->mapFrom(Parent, inParent);
            BtnMouseUp(image, button, local.x(), local.y());
            return;
        }
    }
}

void TVSS::BtnMouseLeave(QObject* sender)
{
    if (auto* image = qobject_cast<TImageEx*>(sender))
        image->clearPicture();
}

void TVSS::BgMouseMove(QObject*, Qt::MouseButtons, int, int)
{
    if (m_bgShow && !m_bgShow->Busy() && isLit(m_currentButton))
        unlight(m_currentButton);
}

void TVSS::BtnMouseUp(QObject* sender, Qt::MouseButton, int, int)
{
    auto* image = qobject_cast<TImageEx*>(sender);
    if (!image || image->Tag < 0 || static_cast<size_t>(image->Tag) >= m_buttons.size())
        return;
    const auto& cmd = m_buttons[static_cast<size_t>(image->Tag)].CmdLine;
    const size_t length = static_cast<size_t>(std::find(cmd.begin(), cmd.end(), '\0') - cmd.begin());
    const QByteArray szCmdLine(cmd.data(), static_cast<qsizetype>(length));
    fire(OnBtnClick, image, szCmdLine, cmd[0]);
}
