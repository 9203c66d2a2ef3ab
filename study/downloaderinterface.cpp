#include "downloaderinterface.h"

namespace {
DownloaderInterface *installed = nullptr;
}

DownloaderInterface *DownloaderInterface::instance()
{
    return installed;
}

void DownloaderInterface::setInstance(DownloaderInterface *downloader)
{
    installed = downloader;
}
