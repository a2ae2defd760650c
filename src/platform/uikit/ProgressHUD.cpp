#include "platform/uikit/ProgressHUD.h"

#include "platform/foundation/Dispatch.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/ViewController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

namespace {
// The tasks running, for the application's end (pthread's lock, which
// ThreadSanitizer sees).
std::mutex g_taskMutex;
std::condition_variable g_taskDone;
int g_tasks = 0;
} // namespace

ProgressHUD::ProgressHUD(QWidget *view) : QWidget(view), view_(view)
{
    // Until it is added, the overlay is only a hidden companion of the view: it
    // goes with the view and so never outlives the screen it reports to.
    hide();
    spin_ = new QTimer(this);
    spin_->setInterval(80);
    connect(spin_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 30) % 360;
        update();
    });
}

ProgressHUD::~ProgressHUD()
{
    if (view_)
        view_->removeEventFilter(this);
    if (holdingInput_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void ProgressHUD::addToView()
{
    if (!view_ || added_)
        return;
    added_ = true;
    setGeometry(view_->rect());
    view_->installEventFilter(this);
    raise();
    if (running_) {
        show();
        spin_->start();
        holdInput();
    }
}

bool ProgressHUD::isRunning(const QWidget *view, int tag)
{
    if (!view)
        return false;
    // A running overlay stays a child of its view until its task has returned.
    const auto huds = view->findChildren<ProgressHUD *>(QString(), Qt::FindDirectChildrenOnly);
    for (const ProgressHUD *hud : huds)
        if (hud->tag == tag && hud->running_)
            return true;
    return false;
}

void ProgressHUD::holdInput()
{
    if (holdingInput_ || !view_)
        return;
    holdingInput_ = true;
    // The overlay only covers the view for the mouse; keys go to the focus
    // widget wherever it is, so they are held back here for the whole view.
    QCoreApplication::instance()->installEventFilter(this);
    // The window's own focus widget: it takes the keys once the window is active.
    QWidget *focus = view_->window()->focusWidget();
    if (!focus || focus == view_ || view_->isAncestorOf(focus) || focus->isAncestorOf(view_)) {
        focusBefore_ = focus != view_->window() ? focus : nullptr;
        setFocusPolicy(Qt::StrongFocus);
        setFocus(Qt::OtherFocusReason);
    }
}

void ProgressHUD::releaseInput()
{
    if (!holdingInput_)
        return;
    holdingInput_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
    if (window()->focusWidget() == this) {
        // Back where the user was, unless the screen moved on meanwhile.
        if (focusBefore_ && focusBefore_->isVisible() && view_ && view_->isAncestorOf(focusBefore_))
            focusBefore_->setFocus(Qt::OtherFocusReason);
        else
            clearFocus();
    }
    setFocusPolicy(Qt::NoFocus);
    focusBefore_ = nullptr;
}

bool ProgressHUD::isInputForView(QObject *watched, QEvent *event) const
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        break;
    default:
        return false;
    }
    if (!watched->isWidgetType() || !view_)
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    return widget == view_ || view_->isAncestorOf(widget);
}

bool ProgressHUD::eventFilter(QObject *watched, QEvent *event)
{
    if (holdingInput_ && isInputForView(watched, event)) {
        // Taken here: an ignored key would travel on to the view's parents.
        event->accept();
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            passToWindow(static_cast<QKeyEvent *>(event));
        return true;
    }
    if (watched == view_ && event->type() == QEvent::Resize && added_)
        setGeometry(view_->rect());
    return QWidget::eventFilter(watched, event);
}

void ProgressHUD::passToWindow(const QKeyEvent *escape)
{
    // Busy is no reason to keep the user on the screen: Escape goes on to the
    // window, which takes the screen away as its back button would. The view
    // itself never sees it.
    QWidget *window = view_ ? view_->window() : nullptr;
    if (!window || window == view_)
        return;
    QKeyEvent copy(escape->type(), escape->key(), escape->modifiers(), escape->text(), escape->isAutoRepeat(),
                   ushort(escape->count()));
    QCoreApplication::sendEvent(window, &copy);
}

void ProgressHUD::setLabelText(const QString &text)
{
    labelText_ = text;
    update();
}

void ProgressHUD::showWhileExecuting(Task task, bool)
{
    if (running_ || !task)
        return;
    running_ = true;
    if (added_) {
        show();
        raise();
        spin_->start();
        holdInput();
    }
    {
        std::lock_guard lock(g_taskMutex);
        ++g_tasks;
    }
    // The overlay is the context: when it has gone with its view, the result is dropped.
    QThread *worker = QThread::create([task = std::move(task), hud = QPointer<ProgressHUD>(this)] {
        Commit commit = task();
        {
            std::lock_guard lock(g_taskMutex);
            --g_tasks;
            g_taskDone.notify_all();
        }
        dispatchToMain([hud, commit = std::move(commit)] {
            if (hud)
                hud->taskDone(commit);
        });
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void ProgressHUD::taskDone(const Commit &commit)
{
    running_ = false;
    spin_->stop();
    releaseInput();
    hide();
    if (view_)
        view_->removeEventFilter(this);
    QPointer<QObject> delegate = delegate_;
    // A screen taken away while its task ran (popped, closed) counts as gone
    // although it is only deleted later: what the task made is not for it.
    if (auto *screen = qobject_cast<ViewController *>(delegate.data()); screen && screen->hasLeft())
        delegate = nullptr;
    // Leaves the view; the overlay itself goes once the callback has returned.
    setParent(nullptr);
    added_ = false;
    if (delegate) {
        if (commit)
            commit();
        if (auto *d = dynamic_cast<ProgressHUDDelegate *>(delegate.data()))
            d->hudWasHidden(this);
    }
    deleteLater();
}

int ProgressHUD::runningTasks()
{
    std::lock_guard lock(g_taskMutex);
    return g_tasks;
}

bool ProgressHUD::waitForTasks(int timeoutMs)
{
    std::unique_lock lock(g_taskMutex);
    return g_taskDone.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return g_tasks == 0; });
}

void ProgressHUD::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The overlay swallows touches on the view; a light veil says so.
    p.fillRect(rect(), QColor(0, 0, 0, 40));

    const QFont font = UIFont::boldSystemFontOfSize(14);
    const QFontMetrics metrics(font);
    const int textWidth = labelText_.isEmpty() ? 0 : metrics.horizontalAdvance(labelText_);
    const int boxWidth = qBound(100, textWidth + 32, width() - 40);
    const int boxHeight = labelText_.isEmpty() ? 90 : 110;
    QRectF box((width() - boxWidth) / 2.0, (height() - boxHeight) / 2.0, boxWidth, boxHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 190));
    p.drawRoundedRect(box, 10, 10);

    const QPointF centre(box.center().x(), box.top() + 42);
    for (int i = 0; i < 12; ++i) {
        const int alpha = 255 - ((i * 30 - angle_ + 360) % 360) * 200 / 360;
        p.save();
        p.translate(centre);
        p.rotate(i * 30);
        p.setBrush(QColor(255, 255, 255, alpha));
        p.drawRoundedRect(QRectF(-2, -18, 4, 9), 2, 2);
        p.restore();
    }
    if (!labelText_.isEmpty()) {
        p.setPen(Qt::white);
        p.setFont(font);
        p.drawText(QRectF(box.left() + 8, box.top() + 72, box.width() - 16, 26), Qt::AlignCenter, labelText_);
    }
}

} // namespace platform
