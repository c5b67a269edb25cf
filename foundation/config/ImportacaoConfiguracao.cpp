#include "foundation/config/ImportacaoConfiguracao.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/config/ArquivoIni.h"
#include "foundation/config/ArquivoIniEmDisco.h"
#include "foundation/config/NumerosTexto.h"

namespace Kestro::PDV::Configuracao {

using Infraestrutura::EInvalidOpException;

namespace {

bool VerdadeiroNoCache(const QString& valor) {
    const QString v = valor.trimmed();
    return v == QLatin1String("1") || v.compare(QLatin1String("S"), Qt::CaseInsensitive) == 0 ||
           v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

bool BooleanoLegado(const TLeitorCacheConfiguracao& cache, const TIniTipado& ini, const QString& chave) {
    if (const auto v = cache(QStringLiteral("INTEGRACAO|") + chave.toUpper())) return VerdadeiroNoCache(*v);
    return ini.ReadBool(QStringLiteral("INTEGRACAO"), chave, false);
}

} // namespace

QString ValorImportadoConfiguracao(const TDefinicaoConfigPDV& d, const TLeitorCacheConfiguracao& cache,
                                   const TIniTipado& ini, const TParametrosVendaLegados& parametros) {
    QString valor = d.Padrao;
    const QString id = d.Identificador();
    if (id == QLatin1String("INTEGRACAO|INTEGRACAORETAGUARDA")) {
        const bool ligada = BooleanoLegado(cache, ini, QStringLiteral("ConectaAutomacao")) ||
                            BooleanoLegado(cache, ini, QStringLiteral("EnviaDadosRetaguarda"));
        valor = ligada ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (d.Secao == QLatin1String("VENDA") && parametros.TabelaExiste) {
        const auto sim = [](const std::optional<QString>& v) { return v && v->trimmed() == QLatin1String("S"); };
        if (id == QLatin1String("VENDA|AJUSTETOTALCUPOM") && parametros.DescAcresTotalCupom)
            valor = sim(parametros.DescAcresTotalCupom) ? QStringLiteral("1") : QStringLiteral("0");
        if (id == QLatin1String("VENDA|DIGITAVENDAPOS") && parametros.DigitaVendaPOS)
            valor = sim(parametros.DigitaVendaPOS) ? QStringLiteral("1") : QStringLiteral("0");
    }
    if (ini.ValueExists(d.Secao, d.Chave)) {
        if (d.Tipo == QLatin1Char('B')) {
            valor = ini.ReadBool(d.Secao, d.Chave, d.Padrao == QLatin1String("1")) ? QStringLiteral("1") : QStringLiteral("0");
        } else if (d.Tipo == QLatin1Char('D')) {
            const double padrao = DecimalInvarianteDeTexto(d.Padrao).value_or(0);
            valor = TextoDecimalInvariante(ini.ReadFloat(d.Secao, d.Chave, padrao));
        } else {
            valor = ini.ReadString(d.Secao, d.Chave, d.Padrao);
        }
    }
    if (id == QLatin1String("INTEGRACAO|LIMITEATRASORETAGUARDAMINUTOS")) {
        const auto n = InteiroDeTexto(valor.trimmed());
        if (!n || *n <= 0) valor = QStringLiteral("60");
    }
    return d.Normalizar(valor);
}

bool LimparIniConfiguracao(const QString& arquivo, bool consumidoresLegadosRevisados,
                           const std::function<bool(const QString&)>& noBanco) {
    const QFileInfo info(arquivo);
    if (!consumidoresLegadosRevisados) {
        // Those programs still read the old keys from this file.
        const QStringList presentes = info.absoluteDir().entryList(QDir::Files);
        for (const QString& nome : presentes)
            if (nome.compare(QLatin1String("Kestro_Restaurante.exe"), Qt::CaseInsensitive) == 0 ||
                nome.compare(QLatin1String("kestro_delivery.exe"), Qt::CaseInsensitive) == 0)
                throw EInvalidOpException(
                    QStringLiteral("Revise os aplicativos Restaurante/Delivery desta pasta antes de limpar o INI."));
    }
    const QByteArray instantaneo = LerBytesArquivo(arquivo);
    TArquivoIni ini = TArquivoIni::DeBytes(instantaneo);
    QStringList legadas;
    for (const QString& l : ChavesLegadasIni()) legadas << l.toUpper();
    const int removidas = ini.RemoveKeysIf([&](const QString& secao, const QString& chave) {
        const QString id = (secao.trimmed() + QLatin1Char('|') + chave.trimmed()).toUpper();
        return (ChaveDoCatalogo(secao, chave) && noBanco(id)) || legadas.contains(id);
    });
    if (removidas == 0) return false;
    const QString guid = NovoGuidComChaves();
    SubstituirIniComCopia(arquivo, instantaneo, ini.ParaBytes(),
                          info.fileName() + QStringLiteral(".central-") + guid + QStringLiteral(".tmp"),
                          arquivo + QStringLiteral(".antes-central-") + guid + QStringLiteral(".bak"),
                          QStringLiteral("INI alterado por outro processo; limpeza cancelada"));
    return true;
}

} // namespace Kestro::PDV::Configuracao
