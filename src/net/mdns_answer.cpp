#include "net/mdns_answer.hpp"

#include <algorithm>

#include "net/dns_wire.hpp"
#include "util/text.hpp"

namespace ravo::net {
namespace {

constexpr std::uint16_t unicastResponseBit = 0x8000;  // the QU bit, top bit of QCLASS

std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

bool sameEntry(const IfIP& a, const IfIP& b) {
  return a.idx == b.idx && a.ip == b.ip;
}

bool inListedNetwork(const std::vector<IfIP>& list, const std::array<std::uint8_t, 4>& address) {
  return std::any_of(list.begin(), list.end(),
                     [&](const IfIP& entry) { return inNetwork(entry, address); });
}

const IfIP* entryWithAddress(const std::vector<IfIP>& list,
                             const std::array<std::uint8_t, 4>& address) {
  auto found = std::find_if(list.begin(), list.end(),
                            [&](const IfIP& entry) { return entry.ip == address; });
  return found == list.end() ? nullptr : &*found;
}

struct QuestionMatch {
  bool found = false;
  bool unicastRequested = false;
  std::size_t questionsEnd = 0;     // end of the first matching question
  std::uint16_t questionCount = 0;  // questions up to and including it
};

// Walks the questions until the end or the first unreadable one.
QuestionMatch matchQuestions(std::span<const std::uint8_t> bytes, const std::string& name) {
  QuestionMatch match;
  const std::uint16_t count = readU16(bytes, 4);
  std::size_t position = dnsHeaderSize;
  for (std::uint16_t index = 0; index < count; ++index) {
    NameRead read = readName(bytes, position);
    if (!read.ok || read.next + 4 > bytes.size()) break;
    const std::uint16_t type = readU16(bytes, read.next);
    const std::uint16_t qclass = readU16(bytes, read.next + 2);
    position = read.next + 4;
    std::string asked = std::move(read.name);
    if (!asked.empty() && asked.back() == '.') asked.pop_back();
    if (asciiLowercase(asked) != name || (type != dnsTypeA && type != dnsTypeAny)) continue;
    if (!match.found) {
      match.found = true;
      match.questionsEnd = position;
      match.questionCount = static_cast<std::uint16_t>(index + 1);
    }
    if (qclass & unicastResponseBit) match.unicastRequested = true;
  }
  return match;
}

}  // namespace

std::vector<std::uint8_t> multicastAnswer(const ServedSocket& socket,
                                          const std::array<std::uint8_t, 4>& address) {
  return buildA(0, socket.name, {}, address, false);
}

bool answersSender(const ServedSocket& socket, const std::array<std::uint8_t, 4>& sender) {
  if (inNetwork(socket.entry, sender)) return true;
  if (inListedNetwork(socket.list, sender)) return false;
  return !socket.list.empty() && sameEntry(socket.list.front(), socket.entry);
}

std::vector<Reply> answerDatagram(const ServedSocket& socket, const ReceivedQuery& query) {
  const auto bytes = query.bytes;
  if (bytes.size() < dnsHeaderSize || (bytes[2] & 0x80)) return {};

  const IfIP* directedTo =
      query.destination ? entryWithAddress(socket.list, *query.destination) : nullptr;
  const bool senderListed = inListedNetwork(socket.list, query.sender);
  if (directedTo ? !senderListed : !answersSender(socket, query.sender)) return {};

  QuestionMatch match = matchQuestions(bytes, socket.name);
  if (!match.found) return {};

  const auto& address = directedTo ? directedTo->ip : socket.entry.ip;
  std::vector<Reply> replies;
  if (query.senderPort != mdnsPort) {
    // A one-shot resolver expects a plain DNS answer to its own ID and question.
    if (senderListed) {
      auto question = bytes.subspan(dnsHeaderSize, match.questionsEnd - dnsHeaderSize);
      replies.push_back({ReplyRoute::sender, buildA(readU16(bytes, 0), socket.name, question,
                                                    address, true, match.questionCount)});
    }
  } else if (directedTo) {
    replies.push_back({ReplyRoute::sender, multicastAnswer(socket, address)});
  } else {
    replies.push_back({ReplyRoute::group, multicastAnswer(socket, address)});
    if (match.unicastRequested && senderListed) {
      replies.push_back({ReplyRoute::sender, replies.front().bytes});
    }
  }
  return replies;
}

bool MulticastPacer::allow(std::chrono::steady_clock::time_point now) {
  if (last_ && now - *last_ < interval_) return false;
  last_ = now;
  return true;
}

}  // namespace ravo::net
