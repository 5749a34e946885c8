#pragma once

#include <stdexcept>

namespace qv {

// Errors of the data-packet storage (reading, writing, property values);
// what() is the message shown to the user. Errors of the table itself
// (EMemTableError) are passed on unchanged.
class EXMLDatasetError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace qv
