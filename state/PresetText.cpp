/*
 * Converts between preset text and Preset values, and compares two presets at the precision they
 * are written with. Reading parses the text and hands the table to validatePreset; writing builds
 * a table from PresetSchema and passes it to writeToml under the same limits. toTomlValue does the
 * rounding for both writing and comparing, so a change there affects the saved text and
 * presetsDiffer alike. Apart from that, documentToTable and its helpers copy a parsed node tree
 * into TomlTable form by calling one another recursively.
 */
#include "state/PresetText.h"

#include "state/TomlReader.h"
#include "state/TomlWriter.h"

#include <algorithm>
#include <cmath>

namespace gstk
{

std::string_view tomlErrorKindName (TomlErrorKind kind) noexcept
{
    // Indexed by the numeric value of the kind, so the order here has to follow the enum.
    static constexpr std::string_view names[] {
        "DocumentLimit", "CanonicalLimit", "Bom", "InvalidUtf8", "InvalidControl", "BareCarriageReturn",
        "ExpectedKey", "KeyLimit", "DepthLimit", "ExpectedEquals", "ExpectedValue", "UnsupportedValue",
        "UnterminatedString", "StringLimit", "InvalidEscape", "InvalidUnicodeEscape", "InvalidNumber",
        "IntegerRange", "DecimalScale", "DecimalRange", "ExpectedArraySeparator", "UnterminatedArray",
        "MixedArray", "ArrayLimit", "ExpectedHeaderEnd", "TrailingCharacters", "DuplicateKey", "RedefinedTable",
        "TableValueConflict", "EntryLimit", "UnterminatedInlineTable", "ExpectedInlineTableSeparator"
    };

    const auto index = static_cast<int> (kind);
    if (index < 0 || index >= static_cast<int> (std::size (names)))
        return "Unknown";
    return names[index];
}

PresetResult parsePresetText (std::string_view text, bool userFile)
{
    auto parsed = parseToml (text, 0, presetTextLimits);

    // A parse failure gives exactly one error, without a key, and the schema is not consulted.
    if (const auto* error = std::get_if<TomlError> (&parsed))
        return std::vector<PresetError> { { std::string (tomlErrorKindName (error->kind)), {}, error->line,
                                            error->column, 0 } };

    return validatePreset (std::get<TomlTable> (parsed), userFile);
}

std::string writePresetText (const Preset& preset)
{
    TomlTable root;
    TomlTable options;

    if (! preset.name.empty())
        root.insert ("name", TomlValue (preset.name), {});

    for (std::size_t row = 0; row < PresetSchema.size(); ++row)
    {
        const auto& field = PresetSchema[row];
        // Unset values leave their key out, and so do values toTomlValue cannot express, such as
        // NaN; neither is reported to the caller.
        if (! preset.values[row].has_value())
            continue;

        if (auto value = toTomlValue (field, *preset.values[row]))
            (field.table == "options" ? options : root).insert (std::string (field.key), std::move (*value), {});
    }

    // Waits until the loop has filled the table, because the move hands its contents over. With no
    // option set, the key is left out altogether.
    if (! options.empty())
        root.insert ("options", TomlValue (std::move (options)), {});

    return writeToml (root, presetTextLimits);
}

std::optional<TomlValue> toTomlValue (const PresetField& field, double value)
{
    // Must come first: clamp lets NaN through, and converting NaN to an integer is undefined.
    if (! std::isfinite (value))
        return std::nullopt;

    const double clamped = std::clamp (value, field.min, field.max);

    if (field.kind == PresetField::Choice)
    {
        if (field.choiceCount <= 0)
            return std::nullopt;

        // Rounds to the nearest index, so 1.6 for the tube becomes 2, "EL84". A value of 5.0 has
        // already been clamped to 3, "KT88". The bounds on the index keep it inside the list even
        // if a row's max and choiceCount disagree.
        const auto index = std::min (static_cast<int> (std::round (clamped)), field.choiceCount - 1);
        return TomlValue (std::string (field.choices[std::max (index, 0)]));
    }

    const int digits = field.decimals;
    // The power table ends at 10^9, and a Number row with 0 decimals has no written form here.
    if (digits == 0 || digits > 9)
        return std::nullopt;

    const double scaled = decimalPowersOfTen[digits] * clamped;
    const double magnitude = std::fabs (scaled);
    // Keeps the conversion to a 64-bit integer below within range.
    if (magnitude > static_cast<double> (TomlDecimal::maxMantissa))
        return std::nullopt;

    const double whole = std::floor (magnitude);
    // Rounds halves away from zero, as the sign is put back afterwards. With two digits, 7.256
    // scales to 725.6 and gives 726, written as 7.26; with one digit, 12.25 gives 123, or 12.3.
    auto mantissa = static_cast<std::int64_t> (whole) + (magnitude - whole >= 0.5 ? 1 : 0);
    if (scaled < 0.0)
        mantissa = -mantissa;

    // A negative zero is written as plain zero: mantissa 0 without the sign flag.
    return TomlValue (TomlDecimal { mantissa, static_cast<std::uint8_t> (digits), false });
}

// The comparison is one-sided: rows the reference leaves unset are skipped, whatever the current
// preset holds there. Names are not compared.
bool presetsDiffer (const Preset& reference, const Preset& current)
{
    for (std::size_t row = 0; row < PresetSchema.size(); ++row)
    {
        if (! reference.values[row].has_value())
            continue;
        if (! current.values[row].has_value())
            return true;

        // Comparing written forms hides changes too small to be saved: 5.001 and 5.004 both become
        // 500 hundredths and count as equal, while 5.004 and 5.006 give 500 and 501 and differ.
        const auto written = toTomlValue (PresetSchema[row], *reference.values[row]);
        const auto now = toTomlValue (PresetSchema[row], *current.values[row]);

        if (written.has_value() != now.has_value())
            return true;
        if (written.has_value() && *written != *now)
            return true;
    }
    return false;
}

namespace
{

// Declared ahead because tables, values and arrays of tables convert through one another.
TomlValue documentValue (TomlNodeRef node, int origin, unsigned depth);

std::vector<TomlTable> documentTables (TomlNodeRef node, int origin, unsigned depth)
{
    std::vector<TomlTable> tables;
    for (std::uint32_t i = 0; i < node.childrenCount(); ++i)
        tables.push_back (documentToTable (node.child (i), origin, depth + 1));
    return tables;
}

TomlValue documentValue (TomlNodeRef node, int origin, unsigned depth)
{
    // The node must have an entry; both callers check that before calling.
    const auto& entry = *node.entry();
    TomlValue value;

    switch (static_cast<TomlType> (entry.type))
    {
        case TomlType::String:
            value = TomlValue (std::string (node.document->text (entry.string)));
            value.multiLineLiteral = entry.multiLineLiteral != 0;
            break;
        case TomlType::Integer:
            value = TomlValue (std::int64_t { entry.value });
            break;
        case TomlType::Decimal:
            value = TomlValue (TomlDecimal { entry.value, entry.scale, entry.negativeZero != 0 });
            break;
        case TomlType::Boolean:
            value = TomlValue (entry.value != 0);
            break;
        case TomlType::Array:
        {
            std::vector<TomlValue> elements;
            // Elements without an entry are skipped, so the result can be shorter than
            // childrenCount().
            for (std::uint32_t i = 0; i < node.childrenCount(); ++i)
                if (const auto element = node.child (i); element.entry() != nullptr)
                    elements.push_back (documentValue (element, origin, depth + 1));
            value = TomlValue (std::move (elements));
            break;
        }
        case TomlType::Table:
            value = TomlValue (documentToTable (node, origin, depth + 1));
            break;
        case TomlType::TableArray:
            value = TomlValue (documentTables (node, origin, depth));
            break;
    }

    // Set after the switch because the cases assign a whole new value, which would overwrite the
    // position.
    value.line = entry.line;
    value.column = entry.column;
    value.origin = origin;
    return value;
}

} // namespace

TomlTable documentToTable (TomlNodeRef node, int origin, unsigned depth)
{
    TomlTable table;
    const auto* entry = node.entry();
    if (entry == nullptr)
        return table;

    table.isInline = entry->type == static_cast<std::uint8_t> (TomlType::Table) && entry->isInline != 0;
    table.line = entry->line;
    table.column = entry->column;
    table.origin = origin;

    // At depth 16 a table keeps its position but loses its entries, which ends the descent through
    // nested tables. Arrays count as a level as well: a table inside an array of the root table is
    // at depth 2 when the root is at 0.
    if (depth >= 16 || entry->type != static_cast<std::uint8_t> (TomlType::Table))
        return table;

    for (std::uint32_t i = 0; i < node.childrenCount(); ++i)
    {
        const auto child = node.child (i);
        const auto* childEntry = child.entry();
        // Skips children without an entry, which documentValue would dereference, and type numbers
        // its switch has no case for.
        if (childEntry == nullptr || childEntry->type > static_cast<std::uint8_t> (TomlType::TableArray))
            continue;

        table.insert (std::string (node.document->text (childEntry->key)), documentValue (child, origin, depth),
                      { childEntry->keyLine, childEntry->keyColumn, origin });
    }
    return table;
}

} // namespace gstk
