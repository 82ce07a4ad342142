// A listener of the clip-art detection switch: registers itself with Environment for its
// lifetime and hands every change of the switch to the held function.
#ifndef KESTRUM_CLIPARTDETECTIONOBSERVER_H
#define KESTRUM_CLIPARTDETECTIONOBSERVER_H

#include <functional>

class ClipartDetectionObserver {
public:
    explicit ClipartDetectionObserver(std::function<void(bool)> handler);
    ~ClipartDetectionObserver();
    ClipartDetectionObserver(const ClipartDetectionObserver&) = delete;
    ClipartDetectionObserver& operator=(const ClipartDetectionObserver&) = delete;

    void observe(bool enabled);

private:
    std::function<void(bool)> m_handler;
};

#endif
