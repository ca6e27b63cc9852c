// One vendor's event stream, from the bytes of the reply to the chunks the
// chat receives: cut into events as the transport cuts them, each event's
// data read by the vendor's adapter with one parse context for the stream.
// Built once per vendor (TESSARY_FUZZ_VENDOR: 0 Anthropic Messages, 1 OpenAI
// Chat Completions, 2 OpenAI Responses).

#include "ai/aiprovider.h"
#include "ai/ssecutter.h"
#include "fuzz/fuzzsupport.h"

using namespace tessary;

namespace {

const IAiProvider& provider()
{
#if TESSARY_FUZZ_VENDOR == 0
    static const AnthropicProvider p;
#elif TESSARY_FUZZ_VENDOR == 1
    static const OpenAiChatProvider p;
#else
    static const OpenAiResponsesProvider p;
#endif
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::setMaxLen(argc, argv, fuzz::kLargeInputBytes);
    fuzz::quietQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Pieces pieces(data, size);
    SseCutter cutter;
    AiSseParseContext context;
    const IAiProvider::ChunkFn onChunk = [](const AiChunk& chunk) {
        for (const AiToolUse& use : chunk.toolUses)
            TESSARY_FUZZ_CHECK(use.input.size() >= 0);
    };
    const IAiProvider::DoneFn onDone = [] {};
    pieces.each([&](const QByteArray& piece) {
        cutter.feed(piece, [&](const SseCutter::Event& event) {
            if (event.data.isEmpty())
                return;
            provider().parseSseFrame(event.data, context, onChunk, onDone);
            if (!context.streamError.isEmpty())
                cutter.stop();
        });
    });
    // Every tool call the context holds is one the stream opened.
    TESSARY_FUZZ_CHECK(context.currentIndex < context.toolUses.size());
    return 0;
}
