/*
 * Declares the account holder's record as ten plain texts, each read through jsonFields from the
 * JSON key spelled as the member; all of them start empty.
 */
#pragma once

#include "model/APIModel.h"

#include <span>
#include <string>

// The account holder's details.
class User : public platform::JSONMapped<User, APIModel> {
public:
    std::string name;
    std::string statusDescription;
    std::string sms;
    std::string companyName;
    std::string address1;
    std::string address2;
    std::string vat;
    std::string gsm;
    std::string mail;
    std::string expirationDate;

    static std::span<const platform::JSONField> jsonFields();
};
