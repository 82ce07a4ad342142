// CancellationToken: one shared flag that stops pool tasks before they start. Copies share the
// flag; it starts false and is never set back.
#ifndef KESTRUM_CANCELLATIONTOKEN_H
#define KESTRUM_CANCELLATIONTOKEN_H

#include <atomic>
#include <memory>

class CancellationToken {
public:
    CancellationToken() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() { m_flag->store(true); }
    bool isCancelled() const { return m_flag->load(); }
    std::shared_ptr<std::atomic<bool>> flag() const { return m_flag; }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

#endif
