// Worker threads end cleanly on Windows: a thread that matched a regular
// expression (as the hook's planning does on a pool thread) leaves nothing
// behind at its end that holds the C runtime's thread-key lock. A thread
// that faults while its thread_local data is destroyed ends holding that
// lock, and then the process hangs as it ends, in the runtime's own clean-up.
// Built for Windows only.

#include "shard/hookread.h"

#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <pthread.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

class TestThreadEnds : public QObject
{
    Q_OBJECT
private slots:
    void threadsThatMatchLeaveTheKeyLockFree();
};

void TestThreadEnds::threadsThatMatchLeaveTheKeyLockFree()
{
    // Each on a thread of its own that then ends, while another thread keeps
    // taking and filling small blocks of memory, as the window's thread does:
    // a fault at a thread's end needs its freed memory written over meanwhile.
    std::atomic<bool> stop = false;
    std::unique_ptr<QThread> churn(QThread::create([&stop] {
        std::vector<std::unique_ptr<char[]>> blocks(64);
        for (std::size_t i = 0; !stop; i = (i + 1) % blocks.size()) {
            const std::size_t size = 16 + i % 32;
            blocks[i] = std::make_unique<char[]>(size);
            std::memset(blocks[i].get(), 0xa5, size);
        }
    }));
    churn->start();
    std::atomic<int> matched = 0;
    for (int i = 0; i < 200; ++i) {
        std::unique_ptr<QThread> worker(QThread::create([&matched] {
            if (Hook::itemKey().match(u"BLACKSMITHING_3_CATEGORY_1_2 = 25"_qs).hasMatch())
                ++matched;
        }));
        worker->start();
        QVERIFY(worker->wait(10000));
    }
    stop = true;
    QVERIFY(churn->wait(10000));
    QCOMPARE(matched.load(), 200);

    // Creating a key takes the lock for writing, which waits for every
    // holder: on a thread of its own, so that the wait can be given up.
    std::unique_ptr<QThread> taker(QThread::create([] {
        pthread_key_t key;
        if (pthread_key_create(&key, nullptr) == 0)
            pthread_key_delete(key);
    }));
    taker->start();
    if (!taker->wait(20000)) {
        // The process cannot end by the usual way now: the runtime's own
        // clean-up would wait for the same lock.
        std::fputs("FAIL!  : TestThreadEnds::threadsThatMatchLeaveTheKeyLockFree() a thread that ended "
                   "holds the runtime's thread-key lock\n", stderr);
        std::fflush(stderr);
        ::TerminateProcess(::GetCurrentProcess(), 1);
    }
}

QTEST_GUILESS_MAIN(TestThreadEnds)
#include "tst_threadends.moc"
