# The Debian package, by CPack: `cpack -G DEB` in the build folder, or
# scripts/package, which also runs lintian on it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sonabel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Sonabel developers <sonabel@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer for the ID3 tags of MP3 files, with Japanese text")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Sonabel shows the ID3v2 tag at the start of an MP3 file, or the ID3v1 or
ID3v1.1 trailer at its end, in a small window with a Japanese interface.

Japanese text that older programs stored as Shift-JIS where the standard
says Latin-1 is read as Japanese in a Japanese locale, or in one that names
no language, such as C; other locales read it through their own language's
code page. Sonabel only reads: it never writes to a file.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PROJECT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries (and the toolkit's display plugins with them): a
# Japanese font, and the toolkit's own texts in Japanese (the menus of the
# text boxes and of the file dialog's name field, the message box's
# buttons), without which they would be English.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic | fonts-noto-cjk, qt6-translations-l10n")
# Symbols outside the Japanese fonts, and the display plugin of Wayland sessions.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
