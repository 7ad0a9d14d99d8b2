#pragma once
// Shared by every fuzz target: each target is one LLVMFuzzerTestOneInput, built either with
// libFuzzer (the `fuzz` preset) or with ReplayMain.cpp, which feeds it every file of its corpus
// in the ordinary test build.

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// The readers log what they refuse; millions of such lines would only slow the fuzzer down.
inline bool silenceLog()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return true;
}

// The input as bytes without a copy (the readers must not rely on a terminating zero).
inline QByteArrayView bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

// An owning copy, for readers that take a QByteArray.
inline QByteArray copyOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A result that breaks the reader's promise is a finding like a crash: libFuzzer keeps the input
// and the replay test fails on it.
inline void check(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
