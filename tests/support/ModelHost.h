#pragma once

#include "TestHttpServer.h"

namespace nomira::test {

// A model file as a model host sends it: the bytes in `chunkCount` pieces, `chunkDelayMs` apart, so a
// download can be watched (or cancelled) while it runs.
inline TestHttpServer::Response modelFile(const QByteArray& bytes, int chunkCount, int chunkDelayMs)
{
    TestHttpServer::Response response;
    response.contentType = "application/octet-stream";
    response.body = bytes;
    response.chunkCount = chunkCount;
    response.chunkDelayMs = chunkDelayMs;
    return response;
}

} // namespace nomira::test
