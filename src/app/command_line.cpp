/*
 * Builds the two fixed texts a terminal user can ask for; the help opens with the version line, so
 * both take the number from RAVO_VERSION.
 */
#include "app/command_line.hpp"

namespace ravo {

std::string versionText() {
  return std::string("Ravo ") + RAVO_VERSION + "\n";
}

std::string helpText() {
  // versionText() already ends its own line, so the summary starts on the second one. The columns
  // are aligned by hand with spaces: a new option must keep its description in the same column.
  return versionText() +
         "Telefon ile PC arasında yerel ağ üzerinden dosya, fotoğraf, video ve metin aktarır.\n"
         "\n"
         "Kullanım: ravo [SEÇENEK]\n"
         "\n"
         "  (seçenek yok)       Ravo'yu başlatır ve PC görünümünü açar; Ravo zaten\n"
         "                      çalışıyorsa onun PC görünümünü açar.\n"
         "  --tray              PC görünümünü açmadan başlatır (otomatik başlatma).\n"
         "  --send DOSYA...     Dosyaları çalışan Ravo'ya verir; çalışmıyorsa başlatır.\n"
         "  --quit              Çalışan Ravo'yu kapatır (geçmiş kaydedilir).\n"
         "  --pair              Çalışan Ravo'nun eşleştirme kodunu terminalde gösterir.\n"
         "  --firewall          Güvenlik duvarı izinlerini ekler (yönetici olarak).\n"
         "  --firewall-remove   Ravo'nun eklediği güvenlik duvarı izinlerini siler\n"
         "                      (yönetici olarak).\n"
         "  --version           Sürümü gösterir.\n"
         "  --help              Bu yardımı gösterir.\n";
}

}  // namespace ravo
