// What a later start writes to the first one's socket, fed to the receiving end as the socket
// hands it over: whole, and in reads of every size the input's first byte picks.
#include "FuzzSupport.h"
#include "host/SingleInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = fuzz::silenceLog();
    (void)quiet;
    using State = host::HandOffMessage::State;
    const QByteArrayView bytes = fuzz::bytesOf(data, size);
    constexpr qsizetype max = host::SingleInstance::MAX_MESSAGE_BYTES;

    host::HandOffMessage whole;
    whole.feed(bytes);
    const qsizetype newline = bytes.indexOf('\n');
    if (newline >= 0 && newline < max) {
        fuzz::check(whole.state() == State::Complete, "a line of at most the limit is taken");
        fuzz::check(whole.link() == QString::fromUtf8(bytes.first(newline)).trimmed(),
                    "the link is the first line, trimmed");
    } else if (bytes.size() > max) {
        fuzz::check(whole.state() == State::Refused, "a longer line is refused, ended or not");
        fuzz::check(whole.link().isEmpty(), "nothing of a refused line is handed on");
    } else {
        fuzz::check(whole.state() == State::Waiting, "an unended line within the limit waits");
    }
    fuzz::check(!whole.link().contains(QLatin1Char('\n')), "a link is one line");

    const qsizetype chunk = size ? 1 + qsizetype(data[0]) * 37 : 1;
    host::HandOffMessage split;
    for (qsizetype at = 0; at < bytes.size(); at += chunk)
        split.feed(bytes.sliced(at, std::min(chunk, bytes.size() - at)));
    fuzz::check(split.state() == whole.state() && split.link() == whole.link(),
                "the decision does not depend on how the bytes were read");
    return 0;
}
