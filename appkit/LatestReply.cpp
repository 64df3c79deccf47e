/*
 * Turns the body of a release reply into a LatestReply. The flat parser splits the text, the
 * wanted members are looked up by key, and the reply is filled only after the checks have passed,
 * so a refusal returns it with its defaults. Unknown keys are ignored. The looked-up pointers
 * refer into the local vector, which therefore must not change while they are in use.
 */
#include "appkit/LatestReply.h"

#include "appkit/FlatJson.h"

#include <vector>

namespace quorvane::appkit
{
namespace
{

const FlatJsonMember* findMember (const std::vector<FlatJsonMember>& members, std::string_view key)
{
    for (const auto& member : members)
        if (member.key == key)
            return &member;
    return nullptr;
}

bool isDigit (char ch) { return ch >= '0' && ch <= '9'; }

// Three groups of 1 to 6 digits, no group of more than one digit beginning with "0", not 0.0.0.
bool isStrictVersion (std::string_view text)
{
    int groups = 0;
    bool allZero = true;
    std::size_t i = 0;

    while (groups < 3)
    {
        // One group per turn. For "1.10.0" the lengths are 1, 2 and 1; "1.02.0" stops at the
        // second group, and "1.2" at the missing dot.
        const auto start = i;
        while (i < text.size() && isDigit (text[i]))
            ++i;

        const auto length = i - start;
        if (length < 1 || length > 6 || (length > 1 && text[start] == '0'))
            return false;
        if (text.substr (start, length) != "0")
            allZero = false;

        if (++groups < 3)
        {
            if (i >= text.size() || text[i] != '.')
                return false;
            ++i;
        }
    }
    // Text left over after the third group, as in "1.2.3-beta", is refused here.
    return i == text.size() && ! allZero;
}

} // namespace

UpdateChecker::LatestReply parseLatestReply (std::string_view body)
{
    if (body.find ('\0') != std::string_view::npos)
        return {};

    std::vector<FlatJsonMember> members;
    if (! parseFlatJsonObject (body, members))
        return {};

    const auto* schema = findMember (members, "schema");
    const auto* latest = findMember (members, "latest");
    const auto* outdated = findMember (members, "outdated");
    const auto* url = findMember (members, "url");
    const auto* notes = findMember (members, "notes");

    // A null pointer means that the key is absent. A schema of 1.0 fails as well, since the parser
    // does not report it as an integer.
    if (schema == nullptr || schema->kind != FlatJsonMember::integerKind || schema->integer != 1)
        return {};
    if (latest == nullptr || latest->kind != FlatJsonMember::stringKind || ! isStrictVersion (latest->text))
        return {};
    if (outdated == nullptr || outdated->kind != FlatJsonMember::booleanKind)
        return {};
    if (notes != nullptr && notes->kind != FlatJsonMember::nullKind && notes->kind != FlatJsonMember::stringKind)
        return {};

    UpdateChecker::LatestReply reply;
    reply.ok = true;
    reply.latest = latest->text;
    reply.outdated = outdated->boolean;
    // A url of another kind is treated as absent and the reply stays ok, while notes of a wrong
    // kind have already refused it above.
    if (url != nullptr && url->kind == FlatJsonMember::stringKind)
        reply.url = url->text;
    if (notes != nullptr && notes->kind == FlatJsonMember::stringKind)
        reply.notes = notes->text;
    return reply;
}

} // namespace quorvane::appkit
