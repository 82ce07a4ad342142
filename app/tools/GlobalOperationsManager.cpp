/*
 * Keeps the stack as a list whose last entry is the top. Accepting or cancelling with an empty
 * stack does nothing, and neither does removing an operation that is not on it.
 */
#include "GlobalOperationsManager.h"

GlobalOperationsManager::GlobalOperationsManager(QObject* parent) : QObject(parent) {}

void GlobalOperationsManager::addOperation(GlobalOperation* operation) {
    if (!m_operations.isEmpty()) m_operations.last()->suspend();
    m_operations.append(operation);
}

void GlobalOperationsManager::removeOperation(GlobalOperation* operation) {
    const int index = m_operations.indexOf(operation);
    if (index < 0) return;
    // Taken before the removal, after which the index no longer compares with the size this way.
    const bool wasTop = index == m_operations.size() - 1;
    m_operations.removeAt(index);
    if (wasTop && !m_operations.isEmpty()) m_operations.last()->resume();
}

void GlobalOperationsManager::accept() {
    if (GlobalOperation* operation = top()) operation->accept();
}

void GlobalOperationsManager::cancel() {
    if (GlobalOperation* operation = top()) operation->cancel();
}
