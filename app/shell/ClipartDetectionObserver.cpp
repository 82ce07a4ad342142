/*
 * Ties the registration to the object's lifetime. Environment gets the bare address, which is why
 * the destructor must take it back.
 */
#include "ClipartDetectionObserver.h"

#include <utility>

#include "Environment.h"

ClipartDetectionObserver::ClipartDetectionObserver(std::function<void(bool)> handler)
    : m_handler(std::move(handler)) {
    Environment::addClipartDetectionObserver(this);
}

ClipartDetectionObserver::~ClipartDetectionObserver() {
    Environment::removeClipartDetectionObserver(this);
}

void ClipartDetectionObserver::observe(bool enabled) {
    // An empty function is allowed and ignored.
    if (m_handler) m_handler(enabled);
}
