/*
 * Implements the keyset record. The constructors copy the given numbers, settle blosiz and set
 * state by running round-trip tests, copying duplicates every number, and exportkey writes the
 * public part as text. A test sends 123456789 through e and then d, either modulo n or through the
 * residues modulo p and q.
 */
#include "pubkey/keyset.h"

#include <string>

#include "common/files.h"
#include "common/news.h"
#include "common/suffixes.h"
#include "common/translate.h"
#include "longnum/numtheory.h"

namespace mites {

namespace {

// The value both key tests send through the key and expect back.
constexpr std::uint32_t test_value = 123456789;
// Block lengths are 16-bit counts: no modulus allows more than this.
constexpr std::int32_t longest_block = 65535;

// Shared by the copy constructor and assignment so that all five numbers, including the private
// ones, are copied.
void copy_numbers(keyset& to, const keyset& from) {
  to.e.copynum(from.e);
  to.n.copynum(from.n);
  to.d.copynum(from.d);
  to.p.copynum(from.p);
  to.q.copynum(from.q);
}

// The blosiz rule of the testing constructors: 0 asks for the largest length.
void settle_blosiz(keyset& key, std::int32_t blosiz) {
  key.blosiz = blosiz;
  // Only zero is replaced; a nonzero blosiz larger than n allows is kept here. fixblosiz prints no
  // message for blosiz 0, since 0 never exceeds the largest length.
  if (blosiz == 0) key.blosiz = key.fixblosiz();
}

}  // namespace

std::int32_t largest_block_length(longnumber& n) {
  // Recounts n so that len reflects its current value. A 256-byte (2048-bit) modulus gives 255, so
  // that every block stays below n.
  n.countlen(true);
  const std::uint32_t length = n.len;
  if (length >= 1 && length <= 65536) return static_cast<std::int32_t>(length - 1);
  return longest_block;
}

keyset::keyset() : id(tr("default")), name(tr("Jon Doe")) {}

keyset::keyset(const std::string& id, const std::string& name, std::int32_t blosiz, const longnumber& e,
               const longnumber& n)
    : state(key_state::public_part), blosiz(blosiz), id(id), name(name) {
  this->e.copynum(e);
  this->n.copynum(n);
}

keyset::keyset(const std::string& id, const std::string& name, std::int32_t blosiz, const longnumber& e,
               const longnumber& n, const longnumber& d)
    : id(id), name(name) {
  this->e.copynum(e);
  this->n.copynum(n);
  this->d.copynum(d);
  settle_blosiz(*this, blosiz);
  state = checkkey() ? key_state::tested_with_d : key_state::untested;
}

keyset::keyset(const std::string& id, const std::string& name, std::int32_t blosiz, const longnumber& e,
               const longnumber& p, const longnumber& q, const longnumber& d)
    : id(id), name(name) {
  this->e.copynum(e);
  this->p.copynum(p);
  this->q.copynum(q);
  this->d.copynum(d);
  // n must be formed before settle_blosiz, which derives the block length from it.
  n.copynum(p);
  n.squeezemul(this->q);
  settle_blosiz(*this, blosiz);
  // The CRT test needs p and q; when it fails, the test through n and d decides between states 2
  // and 0.
  if (checkkeycrt()) {
    state = key_state::tested_by_primes;
  } else {
    state = checkkey() ? key_state::tested_with_d : key_state::untested;
  }
}

keyset::keyset(const keyset& other)
    : state(other.state), blosiz(other.blosiz), id(other.id), name(other.name) {
  copy_numbers(*this, other);
}

keyset& keyset::operator=(const keyset& other) {
  // Self-assignment returns early so that nothing is copied onto itself.
  if (this == &other) return *this;
  state = other.state;
  blosiz = other.blosiz;
  id = other.id;
  name = other.name;
  copy_numbers(*this, other);
  return *this;
}

std::int32_t keyset::fixblosiz() {
  const std::int32_t largest = largest_block_length(n);
  if (blosiz > largest) {
    shownews(tr("blosiz was defective \n and had to be resized!"));
    blosiz = largest;
  }
  return largest;
}

bool keyset::checkkey() {
  longnumber t, c;
  t.setint(test_value);
  c.copynum(t);
  powmod(t, e, n);
  powmod(t, d, n);
  return t.compnum(c) == 0;
}

bool keyset::checkkeycrt() {
  longnumber t, c;
  t.setint(test_value);
  c.copynum(t);
  crtpowmod(t, e, p, q);
  crtpowmod(t, d, p, q);
  return t.compnum(c) == 0;
}

bool keyset::exportkey() {
  // State 0 is refused; a public-only key set (state 1) may still be exported.
  if (state <= key_state::untested) {
    shownews(tr("Key not verfied, cannot export!"));
    return false;
  }
  std::string e_text, n_text;
  if (!e.todecimal(e_text) || !n.todecimal(n_text)) return false;
  const std::string text = "id: " + id + "  Name: " + name + "  \n e: " + e_text + "  n: " + n_text + " ";

  AtomicOutput output;
  // The file is named by the id plus the public extension, relative to the current folder. The
  // write and the commit must both succeed for the export to count.
  if (!output.open(id + public_key_extension)) {
    shownews(tr("File could not be opened for writing 8-O "));
    return false;
  }
  if (!output.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()) || !output.commit()) {
    shownews(tr("File could not be written 8-O "));
    return false;
  }
  return true;
}

}  // namespace mites
