#include "atsmsd/TextParts.h"

#include <nlohmann/json.hpp>

#include <vector>

#include "pdu/DataCoding.h"
#include "pdu/TextSplitter.h"

namespace atsms::smsd {

bool CountTextParts(const std::string& text, TextParts& parts, std::string& error) {
    atsms::CodedText coded;
    if (atsms::CodeText(text, atsms::kEncodingAuto, coded) != atsms::kTextOK) {
        error = "text: not UTF-8";
        return false;
    }
    std::vector<atsms::TextPart> cuts;
    if (atsms::SplitText(coded, false, cuts) != atsms::kTextOK) {
        error = "text: longer than 255 parts";
        return false;
    }
    const std::size_t header = cuts.size() > 1 ? atsms::ConcatenationHeaderOctets(false) : 0;
    const std::size_t room = atsms::UnitsPerMessage(coded.alphabet, header);
    const std::size_t used = cuts.back().end - cuts.back().begin;
    parts.parts = static_cast<int>(cuts.size());
    parts.ucs2 = coded.alphabet == atsms::kAlphabetUCS2;
    parts.remaining = used < room ? static_cast<int>(room - used) : 0;
    return true;
}

int PartsAnswer(const std::string& body, std::string& answer) {
    const nlohmann::json object = nlohmann::json::parse(body, nullptr, false);
    std::string error;
    TextParts parts;
    if (object.is_discarded() || !object.is_object()) {
        error = "the body must be a JSON object (in UTF-8)";
    } else if (object.size() != 1 || !object.contains("text") || !object["text"].is_string()) {
        error = "text: missing (the body is {\"text\": TEXT})";
    } else {
        CountTextParts(object["text"].get<std::string>(), parts, error);
    }
    if (!error.empty()) {
        answer = nlohmann::json{{"error", error}}.dump();
        return 400;
    }
    answer = nlohmann::json{{"parts", parts.parts},
                            {"encoding", parts.ucs2 ? "ucs2" : "gsm7"},
                            {"remaining", parts.remaining}}
                 .dump();
    return 200;
}

}  // namespace atsms::smsd
