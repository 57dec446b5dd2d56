/*
 * Binds the login token's two texts to the snake_case JSON keys that the members copy.
 */
#include "model/Token.h"

#include <array>

std::span<const platform::JSONField> Token::jsonFields() {
    using platform::field;
    static constexpr std::array fields{
        field<&Token::access_token>("access_token"),
        field<&Token::token_type>("token_type"),
    };
    return fields;
}
