#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/http/handler.h"

namespace vesk::test {

// Answers with a text description of the request, one "key=value" line
// each: method, target, scheme, authority, path, query ("<none>" when
// absent), version, every header whose name starts with "x-" or is "host"
// (name in lower case), and the body's size, chunk count and checksum as
// read piece by piece. The answer carries two Set-Cookie fields with another
// field between them, and connection-level fields that the server replaces
// or drops. "/big" is answered with big_answer_body() instead.
http::Handler echo_handler();

// About 5 MiB of text, larger than any flow-control window.
std::string big_answer_body();

// FNV-1a over `bytes`, continuing from `hash`.
std::uint64_t checksum(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull);

}  // namespace vesk::test
