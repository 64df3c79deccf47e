/*
 * Checks a parsed TOML table against PresetSchema and yields either a complete Preset or the list
 * of problems. validatePreset creates one Validation, walks the root once and then takes the
 * result, which moves the collected data out, so the result is taken a single time. During the
 * walk, keys that are looked up get marked, and whatever is left unmarked in a table is reported
 * as unknown. A problem does not stop the walk, and one problem is enough to withhold the preset.
 */
#include "state/PresetSchema.h"

#include "state/TomlWriter.h"

#include <algorithm>

namespace gstk
{

std::string_view schemaErrorName (SchemaError error) noexcept
{
    switch (error)
    {
        case SchemaError::Missing:    return "Missing";
        case SchemaError::WrongType:  return "WrongType";
        case SchemaError::OutOfRange: return "OutOfRange";
        case SchemaError::UnknownKey: return "UnknownKey";
        case SchemaError::Refused:    return "Refused";
        case SchemaError::Malformed:  return "Malformed";
    }
    // Reached only by a value cast from outside the enum, as the cases cover the enumerators.
    return "Unknown";
}

namespace
{

// One walk over a root table: the preset being built and the problems found so far.
class Validation
{
public:
    explicit Validation (bool userFileIn) : userFile (userFileIn) {}

    void walkRoot (const TomlTable& root)
    {
        // One flag per entry of the root table, at the same index as in entries().
        std::vector<bool> used (root.size(), false);

        if (const auto entry = lookUp (root, "name", used); entry == 0)
        {
            if (! userFile)
                add (SchemaError::Missing, "name", root.line, root.column);
        }
        else
        {
            const auto& value = root.entries()[entry - 1].value;
            if (const auto* text = value.asString())
            {
                preset.name = *text;
                if (! userFile && text->empty())
                    add (SchemaError::Refused, "name", value.line, value.column, refusedEmptyName);
            }
            else
            {
                add (SchemaError::WrongType, "name", value.line, value.column);
            }
        }

        // An empty table name selects the nine root rows of the schema; "options" below selects
        // the other two.
        walkRows (root, "", used);

        // When "options" is absent or not a table, that is the single problem reported for it; the
        // keys it should hold are not listed as missing too.
        if (const auto entry = lookUp (root, "options", used); entry == 0)
        {
            if (! userFile)
                add (SchemaError::Missing, "options", root.line, root.column);
        }
        else if (const auto& value = root.entries()[entry - 1].value; const auto* options = value.asTable())
        {
            // Flags are indexed by position within one table, so the sub-table needs its own set.
            std::vector<bool> optionsUsed (options->size(), false);
            walkRows (*options, "options", optionsUsed);
            reportUnused (*options, "options", optionsUsed);
        }
        else
        {
            add (SchemaError::WrongType, "options", value.line, value.column);
        }

        // Has to come after the name, the root rows and "options" have been looked up, or those
        // keys would be reported as unknown.
        reportUnused (root, "", used);
    }

    PresetResult result()
    {
        if (! issues.empty())
            return std::move (issues);

        // Only a user file gets here with no values, for example one holding just a name: a
        // factory file would already have its Missing errors. There is no key to point at, so the
        // position is 1:1.
        if (std::none_of (preset.values.begin(), preset.values.end(), [] (const auto& v) { return v.has_value(); }))
            return std::vector<PresetError> { { std::string (schemaErrorName (SchemaError::Refused)), {}, 1, 1,
                                                refusedNothingSet } };

        return std::move (preset);
    }

private:
    // The 1-based entry of the key (0 when absent), marked as used.
    static std::uint64_t lookUp (const TomlTable& table, std::string_view key, std::vector<bool>& used)
    {
        // findEntry counts from 1 so that 0 can mean absent; uses of the result as an index
        // subtract 1.
        const auto entry = table.findEntry (key);
        if (entry != 0)
            used[entry - 1] = true;
        return entry;
    }

    void add (SchemaError code, std::string_view key, int line, int column, int detail = 0)
    {
        issues.push_back ({ std::string (schemaErrorName (code)), std::string (key), line, column,
                            code == SchemaError::Refused ? detail : 0 });
    }

    void walkRows (const TomlTable& table, std::string_view tableName, std::vector<bool>& used)
    {
        for (std::size_t row = 0; row < PresetSchema.size(); ++row)
            if (PresetSchema[row].table == tableName)
                readField (table, std::string (tableName), row, used);
    }

    void readField (const TomlTable& table, const std::string& prefix, std::size_t row, std::vector<bool>& used)
    {
        const auto& field = PresetSchema[row];
        const auto path = tomlKeyPath (prefix, field.key);
        const auto entry = lookUp (table, field.key, used);

        if (entry == 0)
        {
            // The key has no position of its own, so the error points at the table that lacks it.
            if (! userFile)
                add (SchemaError::Missing, path, table.line, table.column);
            return;
        }

        const auto& value = table.entries()[entry - 1].value;

        if (field.kind == PresetField::Choice)
        {
            const auto* text = value.asString();
            if (text == nullptr)
            {
                add (SchemaError::WrongType, path, value.line, value.column);
                return;
            }

            for (int i = 0; i < field.choiceCount; ++i)
            {
                // The text must match exactly, including case: "EL84" gives 2.0 for the tube,
                // while "el84" is refused. The position in the list is the stored value, so
                // reordering a choice list changes what a preset means.
                if (field.choices[i] == *text)
                {
                    preset.values[row] = static_cast<double> (i);
                    return;
                }
            }

            add (SchemaError::Refused, path, value.line, value.column, refusedChoiceText);
            return;
        }

        const auto decimal = numberAsDecimal (value);
        if (const auto* failure = std::get_if<int> (&decimal))
        {
            // A value that is no number at all is a type error; any other conversion failure
            // counts as out of range.
            add (*failure == tomlNotANumber ? SchemaError::WrongType : SchemaError::OutOfRange, path, value.line,
                 value.column);
            return;
        }

        const auto& exact = std::get<TomlDecimal> (decimal);
        // 7.25 arrives as mantissa 725 with scale 2 and becomes 725 / 100. An integer mantissa
        // cannot hold the sign of zero, hence the separate flag.
        const double number = exact.negativeZero ? -0.0
                                                 : static_cast<double> (exact.mantissa) / decimalPowersOfTen[exact.scale];

        // Both limits are allowed, and -0.0 passes a minimum of 0 because it compares equal to it.
        // For a knob, 10.01 is refused rather than clamped.
        if (number < field.min || number > field.max)
        {
            add (SchemaError::OutOfRange, path, value.line, value.column);
            return;
        }

        preset.values[row] = number;
    }

    void reportUnused (const TomlTable& table, const std::string& prefix, const std::vector<bool>& used)
    {
        const auto& entries = table.entries();
        // The position is that of the key, not of its value. An unknown table is reported once,
        // without looking inside it.
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (! used[i])
                add (SchemaError::UnknownKey, tomlKeyPath (prefix, entries[i].key), entries[i].keyLine,
                     entries[i].keyColumn);
    }

    const bool userFile;
    Preset preset;
    std::vector<PresetError> issues;
};

} // namespace

PresetResult validatePreset (const TomlTable& root, bool userFile)
{
    Validation validation (userFile);
    validation.walkRoot (root);
    return validation.result();
}

std::string formatPresetError (const std::vector<PresetError>& errors)
{
    if (errors.empty())
        return {};

    // Gives for example "OutOfRange volume at 4:10", or "Refused at 1:1" when the error has no
    // key.
    const auto& first = errors.front();
    auto text = first.code;
    if (! first.key.empty())
        text += " " + first.key;
    text += " at " + std::to_string (first.line) + ":" + std::to_string (first.column);
    return text;
}

} // namespace gstk
