/*
 * Turns the TEF enumeration values into their printable names and cleans the three automation
 * texts before they are stored. Most Nome overloads hand a static table, indexed by the
 * enumerator's position, to one shared lookup that falls back to the number when the value lies
 * outside the table. The tables repeat the header's order by hand, so an enumerator added, removed
 * or moved there must be changed here at the same position.
 */
#include "payments/tef/TiposTEF.h"

#include <array>

namespace Kestro::PDV::TEF {

namespace {

// N is deduced from the table, so the bound check follows its declared size. A declared size
// larger than the list would leave null pointers at the end, which give empty names.
template <size_t N, typename E>
QString NomeDaTabela(const std::array<const char*, N>& nomes, E valor) {
    // The unsigned cast lets one comparison cover both ends: -1 becomes a huge index, fails i < N
    // and is printed as "-1".
    const auto i = static_cast<size_t>(valor);
    return i < N ? QString::fromLatin1(nomes[i]) : QString::number(static_cast<int>(valor));
}

// Trims before cutting, so leading spaces do not use up any of the 128 places. The limit counts
// UTF-16 units, not bytes.
QString Aparado128(const QString& v) { return v.trimmed().left(128); }

} // namespace

QString Nome(TKacTEFTipoCartao v) {
    static const std::array<const char*, 7> nomes = {"teftcNaoDefinido", "teftcCredito", "teftcDebito",
                                                     "teftcVoucher",     "teftcFrota",   "teftcPrivateLabel",
                                                     "teftcOutros"};
    return NomeDaTabela(nomes, v);
}

QString Nome(TKacTEFModalidadePagamento v) {
    static const std::array<const char*, 5> nomes = {"tefmpNaoDefinido", "tefmpCartao", "tefmpDinheiro", "tefmpCheque",
                                                     "tefmpCarteiraVirtual"};
    return NomeDaTabela(nomes, v);
}

QString Nome(TKacTEFModalidadeFinanciamento v) {
    static const std::array<const char*, 6> nomes = {"tefmfNaoDefinido",      "tefmfAVista",
                                                     "tefmfParceladoEmissor", "tefmfParceladoEstabelecimento",
                                                     "tefmfPredatado",        "tefmfCreditoEmissor"};
    return NomeDaTabela(nomes, v);
}

QString Nome(TKacTEFStatusTransacao v) {
    static const std::array<const char*, 6> nomes = {"tefstsSucessoAutomatico", "tefstsSucessoManual",
                                                     "tefstsErroImpressao",     "tefstsErroDispesador",
                                                     "tefstsErroEnergia",       "tefstsErroDiverso"};
    return NomeDaTabela(nomes, v);
}

QString Nome(TKacTEFOperacao v) {
    static const std::array<const char*, 18> nomes = {
        "tefopNenhuma",        "tefopPagamento",      "tefopAdministrativo", "tefopTesteComunicacao",
        "tefopVersao",         "tefopFechamento",     "tefopCancelamento",   "tefopReimpressao",
        "tefopPrePago",        "tefopPreAutorizacao", "tefopConsultaSaldo",  "tefopConsultaCheque",
        "tefopPagamentoConta", "tefopRelatResumido",  "tefopRelatSintetico", "tefopRelatDetalhado",
        "tefopCargaTabelas",   "tefopManutencao"};
    return NomeDaTabela(nomes, v);
}

// The values are 0 and 2, so a table indexed by value would need a hole at 1; a switch names just
// the two.
QString Nome(TKacTEFAPITipo v) {
    switch (v) {
    case TKacTEFAPITipo::tefApiNenhum: return QStringLiteral("tefApiNenhum");
    case TKacTEFAPITipo::tefApiCliSiTEF: return QStringLiteral("tefApiCliSiTEF");
    }
    // Reached by a value outside the enumerators, for example 1, which prints as "1".
    return QString::number(static_cast<int>(v));
}

QString Nome(TKacTEFAPIDadoPinPad v) {
    static const std::array<const char*, 53> nomes = {
        "dpDDD",
        "dpRedDDD",
        "dpFone",
        "dpRedFone",
        "dpDDDeFone",
        "dpRedDDDeFone",
        "dpCPF",
        "dpRedCPF",
        "dpRG",
        "dpRedRG",
        "dp4UltDigitos",
        "dpCodSeguranca",
        "dpCNPJ",
        "dpRedCNPJ",
        "dpDataDDMMAAAA",
        "dpDataDDMMAA",
        "dpDataDDMM",
        "dpDiaDD",
        "dpMesMM",
        "dpAnoAA",
        "dpAnoAAAA",
        "dpDataNascimentoDDMMAAAA",
        "dpDataNascimentoDDMMAA",
        "dpDataNascimentoDDMM",
        "dpDiaNascimentoDD",
        "dpMesNascimentoMM",
        "dpAnoNascimentoAA",
        "dpAnoNascimentoAAAA",
        "dpIdentificacao",
        "dpCodFidelidade",
        "dpNumeroMesa",
        "dpQtdPessoas",
        "dpQuantidade",
        "dpNumeroBomba",
        "dpNumeroVaga",
        "dpNumeroGuiche",
        "dpCodVendedor",
        "dpCodGarcom",
        "dpNotaAtendimento",
        "dpNumeroNotaFiscal",
        "dpNumeroComanda",
        "dpPlacaVeiculo",
        "dpQuilometragem",
        "dpQuilometragemInicial",
        "dpQuilometragemFinal",
        "dpPorcentagem",
        "dpPesquisaSatisfacao0_10",
        "dpAvalieAtendimento0_10",
        "dpToken",
        "dpNumeroCartao",
        "dpNumeroParcelas",
        "dpCodigoPlano",
        "dpCodigoProduto",
    };
    return NomeDaTabela(nomes, v);
}

// The set iterates in ascending enumerator order and holds no duplicates, so equal sets give the
// same text whatever the insertion order.
QString Nome(const TKacTEFTiposCartao& tipos) {
    // Without this case the join below would give two spaces between the brackets.
    if (tipos.empty()) return QStringLiteral("[]");
    QStringList nomes;
    for (const auto t : tipos)
        nomes << Nome(t);
    return QStringLiteral("[ ") + nomes.join(QStringLiteral(", ")) + QStringLiteral(" ]");
}

// The three fields are private, so these setters are what keeps the trimming and the limit in
// force; Clear resets them to empty.
void TKacTEFAPIDadosAutomacao::SetNomeSoftwareHouse(const QString& v) { FNomeSoftwareHouse = Aparado128(v); }
void TKacTEFAPIDadosAutomacao::SetNomeAplicacao(const QString& v) { FNomeAplicacao = Aparado128(v); }
void TKacTEFAPIDadosAutomacao::SetVersaoAplicacao(const QString& v) { FVersaoAplicacao = Aparado128(v); }

} // namespace Kestro::PDV::TEF
