/*
 * Runs queued operations either on worker threads that the queue starts as work arrives, or, for
 * the main queue, as tasks posted to the main run loop. Pending and running counts live under one
 * mutex, and a single condition variable wakes both idle workers and callers waiting for the queue
 * to drain. A process-wide counter tracks background work across every non-main queue.
 */
#include "foundation/OperationQueue.h"

#include "foundation/Log.h"
#include "foundation/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace ns {
namespace {

// Counts waiting and running operations of non-main queues: raised on add, lowered when a worker
// finishes one or a destroyed queue drops its pending ones.
std::atomic<std::size_t> g_inBackground{0};

} // namespace

void Operation::start()
{
    if (m_finished || m_executing)
        return;
    m_executing = true;
    // A cancelled operation still ends up finished and still runs its completion block.
    if (!m_cancelled)
        main();
    m_executing = false;
    m_finished = true;
    if (m_completion)
        m_completion();
}

// hardware_concurrency may return 0, so at least one worker is allowed.
OperationQueue::OperationQueue()
    : m_maxConcurrent(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
{
}

OperationQueue::OperationQueue(MainTag) : m_isMain(true), m_maxConcurrent(1)
{
}

OperationQueue::~OperationQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        g_inBackground -= m_pending.size();
        m_pending.clear();
    }
    m_changed.notify_all();
    for (auto& worker : m_workers)
        worker.join();
}

OperationQueue& OperationQueue::mainQueue()
{
    // Never deleted, so its destructor never runs at exit.
    static OperationQueue* queue = new OperationQueue(MainTag{}); // used until the process ends
    return *queue;
}

void OperationQueue::addOperation(Ref<Operation> operation)
{
    if (!operation)
        return;
    if (m_isMain) {
        {
            std::lock_guard lock(m_mutex);
            // Counted before posting so that operationCount covers the operation from the moment
            // it is added, not only once the run loop reaches it.
            ++m_running;
        }
        RunLoop::main().post([this, operation] {
            operation->start();
            std::lock_guard lock(m_mutex);
            --m_running;
            m_changed.notify_all();
        });
        return;
    }
    std::lock_guard lock(m_mutex);
    ++g_inBackground;
    m_pending.push_back(std::move(operation));
    // A new thread starts only when no worker is idle; lowering the maximum later never stops
    // workers already started.
    if (m_idleWorkers == 0 && m_workers.size() < static_cast<std::size_t>(m_maxConcurrent))
        m_workers.emplace_back([this] { workerLoop(); });
    m_changed.notify_all();
}

void OperationQueue::addOperationWithBlock(std::function<void()> block)
{
    addOperation(BlockOperation::make(std::move(block)));
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    std::lock_guard lock(m_mutex);
    m_maxConcurrent = std::max(1, count);
}

std::size_t OperationQueue::operationCount() const
{
    std::lock_guard lock(m_mutex);
    return m_pending.size() + m_running;
}

std::size_t OperationQueue::operationsInBackground()
{
    return g_inBackground.load();
}

void OperationQueue::cancelAllOperations()
{
    std::lock_guard lock(m_mutex);
    for (auto& operation : m_pending)
        operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    // Main-queue operations run on this very thread, so blocking on the condition variable would
    // never return; the run loop is turned instead.
    if (m_isMain && RunLoop::isMainThread()) {
        RunLoop::main().runUntil([this] { return operationCount() == 0; });
        return;
    }
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_pending.empty() && m_running == 0; });
}

void OperationQueue::workerLoop()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        ++m_idleWorkers;
        m_changed.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
        --m_idleWorkers;
        if (m_stopping)
            return;
        Ref<Operation> operation = std::move(m_pending.front());
        m_pending.pop_front();
        ++m_running;
        lock.unlock();
        try {
            operation->start();
        } catch (const std::exception& error) {
            log("*** Operation ended by an uncaught exception: %s", error.what());
        }
        // Drops what may be the last reference before the lock is taken again, so the operation is
        // destroyed outside the mutex.
        operation.reset();
        lock.lock();
        --m_running;
        --g_inBackground;
        m_changed.notify_all();
    }
}

} // namespace ns
