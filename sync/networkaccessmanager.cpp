/*
 * Hands out one lazily made manager without locking; release() deletes it and clears the pointer,
 * so a later instance() call would make a new one.
 */
#include "networkaccessmanager.h"

namespace {
NetworkAccessManager *g_manager = nullptr;
}

NetworkAccessManager::NetworkAccessManager() : QNetworkAccessManager(nullptr) {}

NetworkAccessManager::~NetworkAccessManager() = default;

NetworkAccessManager *NetworkAccessManager::instance()
{
    if (!g_manager)
        g_manager = new NetworkAccessManager;
    return g_manager;
}

void NetworkAccessManager::release()
{
    delete g_manager;
    g_manager = nullptr;
}

void NetworkAccessManager::loadSettings() {}
