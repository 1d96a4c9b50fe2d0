// Office files of the compound form for tests.
#include "OfficeFileWriter.h"

#include <string>

#include "ZipWriter.h"

namespace {

using Bytes = std::vector<unsigned char>;

void Add16(Bytes& out, std::uint32_t value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8U));
}

void Add32(Bytes& out, std::uint32_t value) {
  Add16(out, value & 0xFFFFU);
  Add16(out, value >> 16U);
}

void AddUtf16(Bytes& out, const std::u16string& text) {
  for (const char16_t c : text) {
    Add16(out, c);
  }
}

void AddFiller(Bytes& out, std::size_t count, unsigned seed) {
  for (std::size_t index = 0; index < count; ++index) {
    out.push_back(static_cast<unsigned char>((index * 131U + seed) % 251U));
  }
}

// A record of PowerPoint's: version and instance, type, length, body.
Bytes PowerPointRecord(std::uint16_t version, std::uint16_t instance, std::uint16_t type,
                       const Bytes& body) {
  Bytes out;
  Add16(out, static_cast<std::uint32_t>(version) | (static_cast<std::uint32_t>(instance) << 4U));
  Add16(out, type);
  Add32(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A record of Excel's: type, length, body.
void AddExcelRecord(Bytes& out, std::uint16_t type, const Bytes& body) {
  Add16(out, type);
  Add16(out, static_cast<std::uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
}

// The EncryptionHeader and EncryptionVerifier of standard encryption: AES-128 with SHA-1.
Bytes StandardEncryptionInfo(std::uint16_t major) {
  Bytes info;
  Add16(info, major);
  Add16(info, 2);
  Add32(info, 0x24);  // fCryptoAPI | fAES
  Bytes header;
  Add32(header, 0x24);
  Add32(header, 0);       // sizeExtra
  Add32(header, 0x660E);  // AES-128
  Add32(header, 0x8004);  // SHA-1
  Add32(header, 128);
  Add32(header, 0x18);  // PROV_RSA_AES
  Add32(header, 0);
  Add32(header, 0);
  AddUtf16(header, u"Microsoft Enhanced RSA and AES Cryptographic Provider");
  Add16(header, 0);
  Add32(info, static_cast<std::uint32_t>(header.size()));
  info.insert(info.end(), header.begin(), header.end());
  Add32(info, 16);  // salt size
  AddFiller(info, 16, 7);
  AddFiller(info, 16, 11);  // encrypted verifier
  Add32(info, 20);          // verifier hash size
  AddFiller(info, 32, 13);  // encrypted verifier hash
  return info;
}

Bytes AgileEncryptionInfo() {
  Bytes info;
  Add16(info, 4);
  Add16(info, 4);
  Add32(info, 0x40);
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<encryption xmlns=\"http://schemas.microsoft.com/office/2006/encryption\" "
      "xmlns:p=\"http://schemas.microsoft.com/office/2006/keyEncryptor/password\">"
      "<keyData saltSize=\"16\" blockSize=\"16\" keyBits=\"256\" hashSize=\"64\" "
      "cipherAlgorithm=\"AES\" cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA512\" "
      "saltValue=\"AAECAwQFBgcICQoLDA0ODw==\"/>"
      "<keyEncryptors><keyEncryptor uri=\"http://schemas.microsoft.com/office/2006/"
      "keyEncryptor/password\"><p:encryptedKey spinCount=\"100000\" saltSize=\"16\" "
      "blockSize=\"16\" keyBits=\"256\" hashSize=\"64\" cipherAlgorithm=\"AES\" "
      "cipherChaining=\"ChainingModeCBC\" hashAlgorithm=\"SHA512\" "
      "saltValue=\"AAECAwQFBgcICQoLDA0ODw==\"/></keyEncryptor></keyEncryptors></encryption>";
  info.insert(info.end(), xml.begin(), xml.end());
  return info;
}

}  // namespace

WrittenCompoundFile WriteEncryptedPackage(EncryptionForm form) {
  CompoundFileWriter writer;
  writer.AddStream(u"EncryptionInfo",
                   form == EncryptionForm::Agile
                       ? AgileEncryptionInfo()
                       : StandardEncryptionInfo(form == EncryptionForm::Standard32 ? 3 : 4));
  // The package's size, then its bytes encrypted in whole blocks.
  Bytes package;
  Add32(package, 9000);
  Add32(package, 0);
  AddFiller(package, 9008, 3);
  writer.AddStream(u"EncryptedPackage", std::move(package));
  // The data spaces that name the transform; the streams' own contents do not matter here.
  Bytes version;
  Add32(version, 60);
  AddUtf16(version, u"Microsoft.Container.DataSpaces");
  Add32(version, 0x00010001);
  writer.AddStream(
      u"\x0006"
      u"DataSpaces/Version",
      version);
  writer.AddStream(
      u"\x0006"
      u"DataSpaces/DataSpaceMap",
      Bytes(112, 0x08));
  writer.AddStream(
      u"\x0006"
      u"DataSpaces/DataSpaceInfo/StrongEncryptionDataSpace",
      Bytes(64, 0x08));
  writer.AddStream(
      u"\x0006"
      u"DataSpaces/TransformInfo/StrongEncryptionTransform/"
      u"\x0006"
      u"Primary",
      Bytes(200, 0x58));
  return writer.Write();
}

WrittenCompoundFile WriteWordDocument(bool encrypted, const std::optional<TestProject>& project) {
  CompoundFileWriter writer;
  Bytes word;
  Add16(word, 0xA5EC);  // wIdent
  Add16(word, 0x00C1);  // nFib
  Add16(word, 0);
  Add16(word, 0x0409);  // lid
  Add16(word, 0);       // pnNext
  // fWhichTblStm (1Table), and fEncrypted where asked.
  Add16(word, 0x0200U | (encrypted ? 0x0100U : 0U));
  Add16(word, 0x00BF);                // nFibBack
  Add32(word, encrypted ? 52U : 0U);  // lKey: the size of the encryption header
  AddFiller(word, 6000 - word.size(), 5);
  writer.AddStream(u"WordDocument", std::move(word));
  Bytes table;
  if (encrypted) {
    Add16(table, 1);  // RC4 encryption header, version 1.1
    Add16(table, 1);
    AddFiller(table, 48, 9);  // salt, encrypted verifier and its hash
  }
  AddFiller(table, 3000, 17);
  writer.AddStream(u"1Table", std::move(table));
  if (project) {
    TestProject inMacros = *project;
    inMacros.storage = u"Macros";
    AddVbaProject(writer, inMacros);
  }
  return writer.Write();
}

WrittenCompoundFile WriteWorkbook(bool encrypted, const std::optional<TestProject>& project) {
  CompoundFileWriter writer;
  Bytes book;
  Bytes bof;
  Add16(bof, 0x0600);  // BIFF8
  Add16(bof, 0x0005);  // the workbook globals
  Add16(bof, 0x0DBB);  // build
  Add16(bof, 0x07CC);  // year
  Add32(bof, 0x000100C1);
  Add32(bof, 0x00000406);
  AddExcelRecord(book, 0x0809, bof);
  if (encrypted) {
    Bytes filePass;
    Add16(filePass, 1);  // RC4
    Add16(filePass, 1);  // version 1.1 of its header
    Add16(filePass, 1);
    AddFiller(filePass, 48, 21);
    AddExcelRecord(book, 0x002F, filePass);
  }
  AddExcelRecord(book, 0x00E1, {0xB0, 0x04});  // INTERFACEHDR, its code page
  AddExcelRecord(book, 0x0042, {0xE4, 0x04});  // CODEPAGE 1252
  Bytes sheet;
  Add32(sheet, 0);
  Add16(sheet, 0);
  sheet.push_back(6);
  sheet.push_back(0);
  sheet.insert(sheet.end(), {'S', 'h', 'e', 'e', 't', '1'});
  AddExcelRecord(book, 0x0085, sheet);  // BOUNDSHEET8
  AddExcelRecord(book, 0x000A, {});     // EOF of the globals
  AddExcelRecord(book, 0x0809, bof);
  AddExcelRecord(book, 0x000A, {});
  AddFiller(book, 5000, 23);
  writer.AddStream(u"Workbook", std::move(book));
  if (project) {
    TestProject inWorkbook = *project;
    inWorkbook.storage = u"_VBA_PROJECT_CUR";
    AddVbaProject(writer, inWorkbook);
  }
  return writer.Write();
}

WrittenPowerPoint WritePowerPoint(const PowerPointOptions& options) {
  constexpr std::uint32_t DocumentPersistId = 1;
  constexpr std::uint32_t StoragePersistId = 2;
  Bytes documentAtom;
  Add32(documentAtom, 5760);  // slide size
  Add32(documentAtom, 4320);
  Add32(documentAtom, 7680);  // notes size
  Add32(documentAtom, 5760);
  Add32(documentAtom, 1);  // server zoom
  Add32(documentAtom, 2);
  Add32(documentAtom, 0);  // notes master, handout master
  Add32(documentAtom, 0);
  Add16(documentAtom, 1);  // first slide number
  Add16(documentAtom, 0);  // slide size type
  documentAtom.insert(documentAtom.end(), {0, 0, 1, 0});
  Bytes documentBody = PowerPointRecord(1, 0, 0x03E9, documentAtom);
  if (options.project) {
    Bytes vbaAtom;
    Add32(vbaAtom, options.reference.value_or(StoragePersistId));
    Add32(vbaAtom, 1);  // fHasMacros
    Add32(vbaAtom, 2);  // version
    const Bytes container =
        PowerPointRecord(0xF, 0, 0x03FF, PowerPointRecord(2, 0, 0x0400, vbaAtom));
    const Bytes list = PowerPointRecord(0xF, 0, 0x07D0, container);
    documentBody.insert(documentBody.end(), list.begin(), list.end());
  }
  const Bytes end = PowerPointRecord(0, 0, 0x03EA, {});
  documentBody.insert(documentBody.end(), end.begin(), end.end());
  Bytes stream = PowerPointRecord(0xF, 0, 0x03E8, documentBody);
  // A slide, its text in an atom: the rest of a presentation.
  Bytes text;
  AddFiller(text, 4096, 29);
  const Bytes slide = PowerPointRecord(0xF, 0, 0x03EE, PowerPointRecord(0, 0, 0x0FA8, text));
  stream.insert(stream.end(), slide.begin(), slide.end());

  WrittenPowerPoint written;
  std::uint32_t storageAt = 0;
  if (options.project) {
    const Bytes project = WriteVbaProject(*options.project).bytes;
    Bytes body;
    Add32(body, options.statedSize.value_or(static_cast<std::uint32_t>(project.size())));
    const Bytes compressed = options.storedBytes.value_or(Deflated(project, true));
    body.insert(body.end(), compressed.begin(), compressed.end());
    storageAt = static_cast<std::uint32_t>(stream.size());
    const Bytes storage = PowerPointRecord(0, 1, 0x1011, body);
    stream.insert(stream.end(), storage.begin(), storage.end());
  }
  written.storageAt = storageAt;
  // The persist directory: the document container and the storage, from persist id 1 on.
  const auto directoryAt = static_cast<std::uint32_t>(stream.size());
  Bytes directory;
  const std::uint32_t count = options.project ? 2 : 1;
  Add32(directory, DocumentPersistId | (count << 20U));
  Add32(directory, 0);
  if (options.project) {
    Add32(directory, storageAt);
  }
  const Bytes directoryAtom = PowerPointRecord(0, 0, 0x1772, directory);
  stream.insert(stream.end(), directoryAtom.begin(), directoryAtom.end());
  const auto editAt = static_cast<std::uint32_t>(stream.size());
  Bytes edit;
  Add32(edit, 0);     // lastSlideIdRef
  Add16(edit, 0);     // version
  edit.push_back(0);  // minor version
  edit.push_back(3);  // major version
  Add32(edit, 0);     // offsetLastEdit: the first edit
  Add32(edit, directoryAt);
  Add32(edit, DocumentPersistId);
  Add32(edit, count);  // persistIdSeed
  Add16(edit, 1);      // lastView: slide view
  Add16(edit, 0);
  const Bytes editAtom = PowerPointRecord(0, 0, 0x0FF5, edit);
  stream.insert(stream.end(), editAtom.begin(), editAtom.end());

  CompoundFileWriter writer;
  writer.AddStream(u"PowerPoint Document", std::move(stream));
  Bytes user;
  Add32(user, 0x14);        // size
  Add32(user, 0xE391C05F);  // headerToken: not encrypted
  Add32(user, editAt);      // offsetToCurrentEdit
  Add16(user, 4);           // lenUserName
  Add16(user, 0x03F4);      // docFileVersion
  user.push_back(3);        // major, minor version
  user.push_back(0);
  Add16(user, 0);
  user.insert(user.end(), {'T', 'e', 's', 't'});
  Add32(user, 8);  // relVersion
  AddUtf16(user, u"Test");
  writer.AddStream(u"Current User", PowerPointRecord(0, 0, 0x0FF6, user));
  writer.AddStream(
      u"\x0005"
      u"SummaryInformation",
      Bytes(200, 0));
  if (options.encrypted) {
    writer.AddStream(u"EncryptedSummary", Bytes(600, 0x3C));
  }
  written.file = writer.Write();
  return written;
}
