/*
 * Binds each of User's ten text members to the JSON key spelled as the member, two per source
 * line, in one static table returned as a span.
 */
#include "model/User.h"

#include <array>

std::span<const platform::JSONField> User::jsonFields() {
    using platform::field;
    static constexpr std::array fields{
        field<&User::name>("name"),         field<&User::statusDescription>("statusDescription"),
        field<&User::sms>("sms"),           field<&User::companyName>("companyName"),
        field<&User::address1>("address1"), field<&User::address2>("address2"),
        field<&User::vat>("vat"),           field<&User::gsm>("gsm"),
        field<&User::mail>("mail"),         field<&User::expirationDate>("expirationDate"),
    };
    return fields;
}
