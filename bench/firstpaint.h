#pragma once

// Shared by the two start-up programs: report the moment a window is first
// painted (CLOCK_MONOTONIC, comparable with the driver's clock) and the peak
// resident memory, then end without tearing down, so both are measured alike.

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

inline long long monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

[[noreturn]] inline void reportAndExit(long long paintNs)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("paint_ns=%lld maxrss_kb=%ld\n", paintNs, usage.ru_maxrss);
    std::fflush(stdout);
    _exit(0);
}

// Calls then() once, as soon as the window's first paint is done (the timer
// fires once the paint and its flush to the screen have run).
class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget *window, std::function<void(long long)> then) : m_then(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_then) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [then = std::move(m_then)] { then(monotonicNs()); });
            m_then = nullptr;
        }
        return false;
    }

private:
    std::function<void(long long)> m_then;
};
