/*
 * Turns the company and terminal rows and the folder settings into values a SiTef session can
 * start from, and refuses with an exception whatever cannot be used. The row reader lays the
 * values of the two rows over a base supplied by the caller and ends with the configuration's own
 * validation. The folder search tries its candidates in a fixed order and passes the chosen one to
 * the folder check, which returns an absolute path.
 */
#include "payments/tef/ConfiguracaoSiTef.h"

#include <QDir>
#include <QFileInfo>

#include "nfce/document/TextoXml.h"
#include "payments/tef/CliSiTefAPI.h"

namespace Kestro::PDV::TEF {

namespace {

const QString NomeBiblioteca = QString::fromLatin1(NomeBibliotecaCliSiTef);

// A folder that merely bears the library's name does not count, because isFile is false for it.
bool PossuiBiblioteca(const QString& pasta) { return QFileInfo(QDir(pasta).filePath(NomeBiblioteca)).isFile(); }

} // namespace

TConfiguracaoSessaoSiTef CarregarConfiguracaoSiTef(const TConfiguracaoSessaoSiTef& base,
                                                   const BancoDados::TRegistro* empresa,
                                                   const BancoDados::TRegistro* terminal) {
    if (!empresa || !terminal) throw EArgumentNilException(QStringLiteral("Empresa/Configuracao"));
    if (empresa->Vazio() || terminal->Vazio())
        throw EArgumentException(
            QStringLiteral("Carregue empresa e configuracao do terminal antes de configurar SiTef"));
    if (terminal->Texto("TEF_SITEF") != u"S")
        throw EArgumentException(QStringLiteral("SiTef nao habilitado neste terminal"));

    // Works on a copy, so a refusal further down leaves the caller's base as it was.
    TConfiguracaoSessaoSiTef c = base;
    c.CNPJ = Fiscal::NFe::ApenasNumeros(empresa->Texto("CNPJ"));
    c.RazaoSocial = empresa->Texto("RAZAO_SOCIAL");
    c.Servidor = terminal->Texto("SITEF_IP").trimmed();
    c.Loja = terminal->Texto("SITEF_LOJA").trimmed();
    c.Terminal = terminal->Texto("SITEF_TERMINAL").trimmed();
    // Port 0 is accepted, so null needs a test of its own: null and -1 are refused, 0 passes.
    if (terminal->Nulo("SITEF_PORTAPINPAD") || terminal->Inteiro("SITEF_PORTAPINPAD") < 0)
        throw EArgumentException(QStringLiteral("Configure a porta do pinpad SiTef"));
    c.PortaPinPad = terminal->Texto("SITEF_PORTAPINPAD");
    c.Parametros = terminal->Texto("SITEF_PARAMETROS");
    // Runs last because the fields taken from the rows must be filled in before the whole is
    // judged.
    c.Validar();
    return c;
}

TKacTEFAPIAmbiente AmbienteSiTef(const QString& texto) {
    const QString ambiente = texto.trimmed().toUpper();
    if (ambiente == u"PRODUCAO") return TKacTEFAPIAmbiente::ambProducao;
    if (ambiente == u"HOMOLOGACAO") return TKacTEFAPIAmbiente::ambHomologacao;
    throw EArgumentException(QStringLiteral("Ambiente SiTef invalido: use PRODUCAO ou HOMOLOGACAO"));
}

QString LocalizarDiretorioDLLSiTef(const QString& configurado, const QString& alternativo, const QString& programa) {
    // A configured folder wins over every fallback, even when it lacks the library.
    if (!configurado.trimmed().isEmpty()) return ValidarDiretorioDLLSiTef(configurado.trimmed());
    if (!alternativo.trimmed().isEmpty()) return ValidarDiretorioDLLSiTef(alternativo.trimmed());
    // Without the library this folder falls through to the general error, while a folder given by
    // a setting raises the error of the folder check.
    if (!programa.isEmpty() && PossuiBiblioteca(programa)) return ValidarDiretorioDLLSiTef(programa);
    throw EArgumentException(QStringLiteral("DLL SiTef nao localizada na instalacao"));
}

QString ValidarDiretorioDLLSiTef(const QString& pasta) {
    if (!QDir::isAbsolutePath(pasta)) throw EArgumentException(QStringLiteral("Diretorio SiTef deve ser absoluto"));
    // The cleaned form drops redundant parts: /opt/tef/../sitef is checked and returned as
    // /opt/sitef.
    const QString absoluta = QDir::cleanPath(QDir(pasta).absolutePath());
    if (!PossuiBiblioteca(absoluta))
        throw EArgumentException(QStringLiteral("DLL SiTef ausente no diretorio configurado"));
    return absoluta;
}

} // namespace Kestro::PDV::TEF
