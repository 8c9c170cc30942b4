/*
 * Turns one statement written for SQLite into text PostgreSQL accepts, and defines the
 * upper-casing function that such text calls. The SQL is cut into tokens, single tokens are
 * replaced according to their neighbours, and the pieces are joined again, so spacing, comments
 * and whatever has no rule pass through unchanged. The result also carries the parameter names in
 * the order of their numbers, the first word, and whether more statements followed. UPPER calls
 * become pg_temp.vexlor_upper, so the definition must have run in the same session before they do.
 */
#include "store/PostgresDialect.h"

#include "store/TextCase.h"

#include <cctype>
#include <optional>

namespace vexlor {
namespace {

enum class TokenKind { Space, Word, String, QuotedName, Parameter, Punct, Semicolon };

// The text is the source as written, quotes included, except that a parameter loses its colon;
// joining the tokens relies on that.
struct Token {
    TokenKind kind;
    std::string text;
};

bool WordStart(char c) {
    // The cast is needed because the character functions are undefined for negative values, which
    // bytes of UTF-8 text can be where char is signed.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool WordPart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Each branch moves i forward by at least one character, so the loop ends on malformed SQL too; an
// unclosed comment or quote runs to the end of the text.
std::vector<Token> Tokens(std::string_view sql) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    const std::size_t n = sql.size();
    while (i < n) {
        const char c = sql[i];
        const std::size_t start = i;
        if (std::isspace(static_cast<unsigned char>(c))) {
            while (i < n && std::isspace(static_cast<unsigned char>(sql[i])))
                ++i;
            tokens.push_back({TokenKind::Space, std::string(sql.substr(start, i - start))});
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // The newline itself is left for the next token, so it still ends the comment when the
            // text is joined again.
            while (i < n && sql[i] != '\n')
                ++i;
            tokens.push_back({TokenKind::Space, std::string(sql.substr(start, i - start))});
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
            tokens.push_back({TokenKind::Space, std::string(sql.substr(start, i - start))});
        } else if (c == '\'' || c == '"') {
            ++i;
            while (i < n) {
                if (sql[i] == c) {
                    // A doubled quote is an escaped one: 'it''s; :x' stays a single token, and the
                    // semicolon and colon inside it mean nothing to the translation.
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            tokens.push_back({c == '\'' ? TokenKind::String : TokenKind::QuotedName,
                              std::string(sql.substr(start, i - start))});
        } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
            // The cast operator is taken whole before parameters are tried; otherwise the second
            // colon of x::text would start a parameter named text.
            i += 2;
            tokens.push_back({TokenKind::Punct, "::"});
        } else if (c == ':' && i + 1 < n &&
                   (WordStart(sql[i + 1]) || std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
            ++i;
            while (i < n && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_'))
                ++i;
            tokens.push_back({TokenKind::Parameter, std::string(sql.substr(start + 1, i - start - 1))});
        } else if (WordStart(c)) {
            while (i < n && WordPart(sql[i]))
                ++i;
            tokens.push_back({TokenKind::Word, std::string(sql.substr(start, i - start))});
        } else if (c == ';') {
            ++i;
            tokens.push_back({TokenKind::Semicolon, ";"});
        } else {
            ++i;
            // Numbers have no kind of their own: 100 becomes three tokens of one digit each, which
            // matters when counting neighbours by position.
            tokens.push_back({TokenKind::Punct, std::string(1, c)});
        }
    }
    return tokens;
}

bool IsWord(const Token& token, const char* word) {
    // The word to compare with must be given in upper case.
    return token.kind == TokenKind::Word && Upper(token.text) == word;
}

// SQLite's catalogue of the current schema, as far as the program reads it, in PostgreSQL's terms.
constexpr const char* kCatalogue =
    "(SELECT 'table' AS type, table_name::text AS name FROM information_schema.tables "
    "WHERE table_schema = current_schema() UNION ALL SELECT 'index', indexname::text FROM pg_indexes "
    "WHERE schemaname = current_schema()) AS sqlite_master";

// "PRAGMA table_info(Name)": the columns of a table in their order, named and typed as PostgreSQL has them.
std::optional<std::string> TableInfo(const std::vector<Token>& tokens, const std::vector<std::size_t>& sig,
                                     std::size_t end) {
    if (end != 5 || !IsWord(tokens[sig[1]], "TABLE_INFO") || tokens[sig[2]].text != "(" ||
        tokens[sig[4]].text != ")")
        return std::nullopt;
    std::string table = tokens[sig[3]].text;
    if (tokens[sig[3]].kind == TokenKind::String || tokens[sig[3]].kind == TokenKind::QuotedName)
        table = table.substr(1, table.size() - 2);
    std::string quoted;
    // PostgreSQL folds unquoted names to lower case and the translation lowers quoted ones, so the
    // name is looked up that way. Apostrophes are doubled because the name goes into a string
    // literal.
    for (const char c : Lower(table)) {
        if (c == '\'')
            quoted += '\'';
        quoted += c;
    }
    // The columns carry the names SQLite's own result uses, and cid counts from 0 where
    // ordinal_position counts from 1.
    return "SELECT ordinal_position - 1 AS cid, column_name::text AS name, upper(data_type::text) AS type, "
           "CASE WHEN is_nullable = 'NO' THEN 1 ELSE 0 END AS notnull, column_default AS dflt_value "
           "FROM information_schema.columns WHERE table_schema = current_schema() AND table_name = '" +
           quoted + "' ORDER BY ordinal_position";
}

} // namespace

PostgresSql TranslateForPostgres(std::string_view sql) {
    std::vector<Token> tokens = Tokens(sql);
    // The significant tokens, by their index in `tokens`.
    std::vector<std::size_t> sig;
    // Rules look at neighbours through this list, so spaces and comments between words do not hide
    // a match while they stay in the output.
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind != TokenKind::Space)
            sig.push_back(i);

    PostgresSql result;
    std::size_t end = sig.size(); // the first semicolon ends the statement
    for (std::size_t k = 0; k < sig.size(); ++k) {
        if (tokens[sig[k]].kind != TokenKind::Semicolon)
            continue;
        end = k;
        // Stray semicolons are no second statement: "SELECT 1;;" leaves this false, "SELECT 1;
        // SELECT 2" sets it. The translation covers the first statement in both cases.
        for (std::size_t rest = k + 1; rest < sig.size(); ++rest)
            if (tokens[sig[rest]].kind != TokenKind::Semicolon)
                result.several = true;
        break;
    }
    if (end > 0 && tokens[sig[0]].kind == TokenKind::Word)
        result.firstWord = Upper(tokens[sig[0]].text);
    if (result.firstWord == "PRAGMA") {
        if (auto info = TableInfo(tokens, sig, end)) {
            result.text = *info;
            // The text sent is now a query, and the first word has to agree with it.
            result.firstWord = "SELECT";
            return result;
        }
    }
    // The catalogue holds PostgreSQL's lower-case names: the names the statement looks for are taken so.
    bool catalogue = false;
    // Found in a pass of its own because a string literal may stand before the catalogue's name.
    for (std::size_t k = 0; k < end; ++k)
        if (IsWord(tokens[sig[k]], "SQLITE_MASTER"))
            catalogue = true;
    // Type names are replaced in table definitions alone, so the INTEGER of a CAST in a SELECT is
    // left as it is.
    const bool definition = (result.firstWord == "CREATE" || result.firstWord == "ALTER") && end > 1 &&
                            IsWord(tokens[sig[1]], "TABLE");

    // Text to follow a token is kept beside the list, since inserting tokens would shift the
    // indexes held in sig.
    std::vector<std::string> appended(tokens.size());
    for (std::size_t k = 0; k < end; ++k) {
        Token& token = tokens[sig[k]];
        const Token* next = k + 1 < end ? &tokens[sig[k + 1]] : nullptr;
        const Token* previous = k > 0 ? &tokens[sig[k - 1]] : nullptr;
        switch (token.kind) {
        case TokenKind::Parameter: {
            // A repeated name keeps its first number: ":a, :b, :a" becomes "$1, $2, $1" with the
            // parameters a and b.
            std::size_t number = 0;
            while (number < result.parameters.size() && result.parameters[number] != token.text)
                ++number;
            if (number == result.parameters.size())
                result.parameters.push_back(token.text);
            // Built in place: GCC 12 at -O3 warns wrongly (-Wrestrict) on "$" + std::to_string(...).
            token.text = std::to_string(number + 1);
            token.text.insert(token.text.begin(), '$');
            break;
        }
        case TokenKind::QuotedName:
            token.text = Lower(token.text);
            break;
        case TokenKind::String:
            if (catalogue)
                token.text = Lower(token.text);
            break;
        case TokenKind::Word: {
            const std::string word = Upper(token.text);
            const bool qualified = previous != nullptr && previous->text == ".";
            if (word == "SQLITE_MASTER") {
                token.text = kCatalogue;
            } else if (word == "TRUE" || word == "FALSE") {
                // Boolean columns are created as SMALLINT below, and PostgreSQL does not compare a
                // smallint with a boolean, so the constants become numbers too.
                token.text = std::string(word == "TRUE" ? "1" : "0");
            } else if (word == "UPPER" && !qualified && next != nullptr && next->text == "(") {
                token.text = "pg_temp.vexlor_upper";
            } else if (word == "LIKE" && k + 1 < end) {
                const Token& operand = tokens[sig[k + 1]];
                const Token* after = k + 2 < end ? &tokens[sig[k + 2]] : nullptr;
                const bool single = operand.kind == TokenKind::String || operand.kind == TokenKind::Parameter;
                // PostgreSQL treats a backslash in a LIKE pattern as an escape, SQLite does not;
                // an empty ESCAPE turns it off. It is added when the pattern is one token that
                // ends there: "x LIKE :p AND" gets it after the parameter, while "LIKE :p || '%'"
                // and a pattern with its own ESCAPE stay as written.
                const bool closed = after == nullptr || after->text == ")" || after->text == "," ||
                                    (after->kind == TokenKind::Word && !IsWord(*after, "ESCAPE"));
                if (single && closed)
                    appended[sig[k + 1]] = " ESCAPE ''";
            } else if (definition && word == "INTEGER" && k + 3 < end &&
                       IsWord(tokens[sig[k + 1]], "PRIMARY") && IsWord(tokens[sig[k + 2]], "KEY") &&
                       IsWord(tokens[sig[k + 3]], "AUTOINCREMENT")) {
                token.text = "BIGINT GENERATED BY DEFAULT AS IDENTITY";
                tokens[sig[k + 3]].text.clear();
            } else if (definition && (word == "INTEGER" || word == "INT")) {
                token.text = "BIGINT";
            } else if (definition && word == "BOOLEAN") {
                token.text = "SMALLINT";
            } else if (definition && word == "TEXT" && previous != nullptr &&
                       (previous->kind == TokenKind::Word || previous->kind == TokenKind::QuotedName)) {
                token.text = "TEXT COLLATE \"C\"";
            }
            break;
        }
        default:
            break;
        }
    }
    // The joined text stops before the semicolon, or takes in everything when there is none.
    const std::size_t last = end < sig.size() ? sig[end] : tokens.size();
    for (std::size_t i = 0; i < last; ++i) {
        result.text += tokens[i].text;
        result.text += appended[i];
    }
    return result;
}

std::string UpperFunctionDefinition() {
    // Every letter TextCase folds, as two strings of the same length for translate().
    std::string lower;
    std::string upper;
    auto add = [&](char32_t c) {
        std::string utf8;
        if (c < 0x80) {
            utf8 = std::string(1, static_cast<char>(c));
        } else {
            // Two bytes suffice below U+0800, which covers both loops: U+0431 gives 0xD0 0xB1.
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        const std::string folded = UpperCase(utf8);
        // A character that folds to itself needs no entry, and translate leaves characters without
        // one as they are.
        if (folded == utf8)
            return;
        lower += utf8;
        upper += folded;
    };
    for (char32_t c = U'a'; c <= U'z'; ++c)
        add(c);
    for (char32_t c = 0x0400; c <= 0x04FF; ++c)
        add(c);
    // A pg_temp function belongs to one session, so each connection has to create it anew. STRICT
    // gives null for null, and the $$ quoting lets the inner apostrophes stand undoubled.
    return "CREATE OR REPLACE FUNCTION pg_temp.vexlor_upper(text) RETURNS text LANGUAGE sql IMMUTABLE STRICT "
           "AS $$ SELECT translate($1, '" +
           lower + "', '" + upper + "') $$";
}

} // namespace vexlor
