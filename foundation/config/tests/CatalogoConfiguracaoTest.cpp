/*
 * Pins the catalogue of settings and the rules around it: which entries exist, how a raw value
 * becomes its stored form, when a setting may be edited and when it has to be written. Definitions
 * are found by section and key and then asked to normalise or decide, while values built apart
 * from the catalogue go through a second validator with messages of its own. Refusals are compared
 * by their exact text. What the rules need from outside, such as pending changes, valid cities or
 * stored values, is passed in as callbacks, so no database or screen takes part.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <limits>

#include "foundation/config/CatalogoConfiguracao.h"

using namespace Kestro::PDV::Configuracao;
using namespace Kestro::PDV::Infraestrutura;

namespace {

// Throws when the entry is missing, so a mistyped name in a test fails with that key as the
// message. The result is a copy that a test may alter.
TDefinicaoConfigPDV Def(const char* secao, const char* chave) {
    const auto d = LocalizarDefinicaoConfig(QString::fromLatin1(secao), QString::fromLatin1(chave));
    if (!d) throw std::runtime_error(chave);
    return *d;
}

// Gives back the message of the expected exception, or "<aceito>" when nothing was thrown, so that
// a missing refusal shows up as a plain text difference. An exception of another type is not
// caught and fails the test by itself.
template <typename E> QString Recusa(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& e) {
        return e.Mensagem();
    }
    return QStringLiteral("<aceito>");
}

} // namespace

TEST(CatalogoConfiguracao, EntradasConsistentes) {
    const auto catalogo = CatalogoConfiguracaoPDV();
    // ASSERT stops the case here on a wrong count; front() and back() below need a catalogue with
    // entries.
    ASSERT_EQ(catalogo.size(), 82u);
    QSet<QString> ids;
    for (const auto& d : catalogo) {
        // Identifiers have the form SECTION|KEY in upper case, as the two checked below show, so
        // entries that differ only in case would collide.
        EXPECT_FALSE(ids.contains(d.Identificador())) << d.Identificador().toStdString();
        ids.insert(d.Identificador());
        // Every default is already in its stored form.
        EXPECT_EQ(d.Normalizar(d.Padrao), d.Padrao) << d.Identificador().toStdString();
        EXPECT_TRUE(QStringLiteral("BIDS").contains(d.Tipo));
        // Booleans and texts have no numeric range: the minimum is 0 and the maximum is left open,
        // or 0 when the entry is read-only.
        if (d.Tipo == QLatin1Char('B') || d.Tipo == QLatin1Char('S')) {
            EXPECT_EQ(d.Minimo, 0);
            EXPECT_EQ(d.Maximo, d.SomenteLeitura ? 0 : std::numeric_limits<int>::max()) << d.Identificador().toStdString();
        }
    }
    EXPECT_EQ(catalogo.front().Identificador(), QStringLiteral("VENDA|AJUSTETOTALCUPOM"));
    EXPECT_EQ(catalogo.back().Identificador(), QStringLiteral("CONEXAO_AUTOMACAO|CAMINHO"));

    const auto logo = Def("pdv", "IMPRIMIRLOGO");
    // The control name is built from "cfg", the section and the key; AjusteTotalCupom below shows
    // that an entry can also carry a name of its own.
    EXPECT_EQ(logo.Controle, QStringLiteral("cfgPDVImprimirLogo"));
    EXPECT_EQ(logo.Ajuda, QStringLiteral("Imprimir logomarca da loja. Configuracao exclusiva deste terminal."));
    EXPECT_EQ(logo.Pagina, 5);
    EXPECT_EQ(Def("VENDA", "AjusteTotalCupom").Controle, QStringLiteral("ckAjusteTotalVenda"));
    const auto confirmado = Def("CALENDARIO_FISCAL", "Confirmado");
    // The underscore of the section is dropped: CALENDARIO_FISCAL gives CALENDARIOFISCAL.
    EXPECT_EQ(confirmado.Controle, QStringLiteral("cfgCALENDARIOFISCALConfirmado"));
    EXPECT_TRUE(confirmado.Ajuda.endsWith(QStringLiteral("nao usar calendario bancario por presuncao.")));
    const auto limite = Def("PDV", "LimiteVendaSemIdentificacao");
    EXPECT_EQ(limite.Tipo, QLatin1Char('D'));
    EXPECT_EQ(limite.Maximo, 999999999);
    const auto dia = Def("BACKUP", "DiaAtual");
    EXPECT_TRUE(dia.SomenteLeitura);
    EXPECT_EQ(dia.Minimo, -1);
    EXPECT_EQ(Def("TEF", "MensagemPinPad").Padrao, QStringLiteral("KESTRO"));

    // The terminal number is outside the catalogue because it is needed to connect the store, as
    // the ConfigFile tests show.
    EXPECT_FALSE(ChaveDoCatalogo(QStringLiteral("PDV"), QStringLiteral("NumeroTerminal")));
    EXPECT_FALSE(ChaveDoCatalogo(QStringLiteral("CONEXAO_LOCAL"), QStringLiteral("ip")));
    EXPECT_TRUE(ChaveDoCatalogo(QStringLiteral("conexao_automacao"), QStringLiteral("IP")));
    EXPECT_EQ(ChavesLegadasIni().size(), 13);
}

TEST(CatalogoConfiguracao, NormalizarPorTipo) {
    // Both tables use this type: esperado is the stored form in the first and the refusal message
    // in the second.
    struct Caso { const char* secao; const char* chave; QString valor; QString esperado; };
    // A boolean is read as an integer and stored as 0 or 1, so 2 and -1 both give 1. Decimals lose
    // their trailing zero, from 1500.50 to 1500.5. Numbers and the SiTef environment are trimmed,
    // whereas the label mask keeps its outer blanks. A text of exactly 2048 characters still
    // passes.
    const Caso aceitos[] = {
        {"PDV", "ImprimirLogo", "2", "1"},
        {"PDV", "ImprimirLogo", " 0 ", "0"},
        {"PDV", "ImprimirLogo", "-1", "1"},
        {"PDV", "LimiteVendaSemIdentificacao", " 1500.50 ", "1500.5"},
        {"PDV", "LimiteVendaSemIdentificacao", "0", "0"},
        {"PDV", "CFOPST", " 5405 ", "5405"},
        {"PDV", "TempoResumoFinalSegundos", "60", "60"},
        {"PDV", "MascaraEtiquetaBalanca", "  2CCCCCPPPPPPV  ", "  2CCCCCPPPPPPV  "},
        {"PDV", "MascaraEtiquetaBalanca", QString(2048, QLatin1Char('x')), QString(2048, QLatin1Char('x'))},
        {"TEF", "SiTefAmbiente", " homologacao ", "HOMOLOGACAO"},
        {"REPRESENTANTE", "NomeFantasia", "Suporte Técnico Ltda", "Suporte Técnico Ltda"},
    };
    for (const auto& c : aceitos)
        EXPECT_EQ(Def(c.secao, c.chave).Normalizar(c.valor), c.esperado) << c.chave << " " << c.valor.toStdString();

    // The catalogue takes a point as the only decimal mark and no thousands separator, so 1500,5
    // and 1,500 fail alike, with the same message as a value below the minimum. An integer with a
    // decimal part, such as 5405.0, is refused even though the part is zero.
    const Caso recusados[] = {
        {"PDV", "ImprimirLogo", "sim", "Imprimir logomarca da loja: informe sim ou nao"},
        {"PDV", "ImprimirLogo", "", "Imprimir logomarca da loja: informe sim ou nao"},
        {"PDV", "LimiteVendaSemIdentificacao", "1500,5", "Limite sem identificacao do consumidor: valor fora do intervalo permitido"},
        {"PDV", "LimiteVendaSemIdentificacao", "-0.01", "Limite sem identificacao do consumidor: valor fora do intervalo permitido"},
        {"PDV", "LimiteVendaSemIdentificacao", "1,500", "Limite sem identificacao do consumidor: valor fora do intervalo permitido"},
        {"PDV", "CFOPST", "0", "CFOP de substituicao tributaria: informe um inteiro entre 1000 e 7999"},
        {"PDV", "CFOPST", "5405.0", "CFOP de substituicao tributaria: informe um inteiro entre 1000 e 7999"},
        {"PDV", "ColunasNaoFiscal", "300", "Colunas dos comprovantes: informe um inteiro entre 1 e 255"},
        {"PDV", "MascaraEtiquetaBalanca", QString(2049, QLatin1Char('x')), "Mascara da etiqueta de balanca: texto excede o limite"},
        {"TEF", "SiTefAmbiente", "teste", "Ambiente SiTef: selecione Producao ou Homologacao"},
    };
    for (const auto& c : recusados)
        EXPECT_EQ(Recusa<EArgumentException>([&] { Def(c.secao, c.chave).Normalizar(c.valor); }), c.esperado) << c.chave;

    // Free text also has to fit Windows-1252: é passes in the table above, Ω does not, and the
    // exception is the one of the encoding and not of the argument.
    EXPECT_EQ(Recusa<EEncodingError>([] { Def("REPRESENTANTE", "NomeFantasia").Normalizar(QStringLiteral("Ωmega")); }),
              QStringLiteral("Texto nao representavel sem perda na codificacao solicitada."));
    // The changed type stays in this copy and does not reach the other cases.
    auto estranha = Def("PDV", "CFOPST");
    estranha.Tipo = QLatin1Char('X');
    EXPECT_EQ(Recusa<EArgumentException>([&] { estranha.Normalizar("1"); }), QStringLiteral("Tipo de configuracao nao cadastrado"));
}

TEST(CatalogoConfiguracao, RegrasDaCentralDeConfiguracao) {
    // PodeEditar(somenteBackup, somentePedidos)
    EXPECT_FALSE(Def("PDV", "ControlePorta").PodeEditar(false, false));
    EXPECT_TRUE(Def("PDV", "CFOPST").PodeEditar(false, false));
    // The first flag narrows editing: the CFOP just allowed is now refused, while the backup key
    // below stays open.
    EXPECT_FALSE(Def("PDV", "CFOPST").PodeEditar(true, false));
    EXPECT_TRUE(Def("BACKUP", "QtBackupsManter").PodeEditar(true, false));
    EXPECT_TRUE(Def("RESTAURANTE", "QuantidadeMesas").PodeEditar(false, true));
    // The section alone does not decide here: CorteParcial and CFOPST are both in PDV, and only
    // the former is open under the second flag.
    EXPECT_TRUE(Def("PDV", "CorteParcial").PodeEditar(false, true));
    EXPECT_FALSE(Def("PDV", "CFOPST").PodeEditar(false, true));
    // With both flags set their permissions do not add up; the key allowed by the first alone is
    // refused.
    EXPECT_FALSE(Def("BACKUP", "QtBackupsManter").PodeEditar(true, true));

    const auto cfop = Def("PDV", "CFOPST");
    // False as first argument forces a write even though both values are equal.
    EXPECT_TRUE(cfop.PrecisaGravar(false, "5405", "5405", false));
    EXPECT_TRUE(cfop.PrecisaGravar(true, "5405", "5102", false));
    EXPECT_FALSE(cfop.PrecisaGravar(true, "5405", "5405", true));
    // Equal values are written again only when the last flag is set, and only for some entries:
    // the same flag made no difference to the CFOP above.
    EXPECT_TRUE(Def("CALENDARIO_FISCAL", "Confirmado").PrecisaGravar(true, "1", "1", true));
    EXPECT_FALSE(Def("CALENDARIO_FISCAL", "Confirmado").PrecisaGravar(true, "1", "1", false));

    EXPECT_TRUE(ValorEditadoBooleano(false, true, true, "0"));
    EXPECT_FALSE(ValorEditadoBooleano(false, true, true, "1"));
    EXPECT_FALSE(ValorEditadoBooleano(false, true, false, ""));

    const auto comAlteracoes = [] { return true; };
    EXPECT_EQ(Recusa<EInvalidOpException>([&] { ValidarEmpresaMantidaRetaguarda(false, false, true, comAlteracoes); }),
              QStringLiteral("Empresa mantida pela retaguarda: cancele as alteracoes locais antes de salvar a integracao."));
    // Each of these two calls lifts one condition of the refusal above: the first flag is on, or
    // the callback reports no changes.
    EXPECT_NO_THROW(ValidarEmpresaMantidaRetaguarda(true, false, true, comAlteracoes));
    EXPECT_NO_THROW(ValidarEmpresaMantidaRetaguarda(false, false, true, [] { return false; }));

    // Both callbacks compare exactly, so " sc " and " Joinville " below pass only if they are
    // trimmed, and the state put in upper case, before the callbacks are asked.
    const auto uf = [](const QString& u) { return u == QLatin1String("SC"); };
    const auto cidade = [](const QString& u, const QString& c) { return u == QLatin1String("SC") && c == QLatin1String("Joinville"); };
    // A blank state ends the check, whatever the city says.
    EXPECT_EQ(VerificarEnderecoEmpresa("  ", "x", uf, cidade), TFalhaEnderecoEmpresa::Nenhuma);
    EXPECT_EQ(VerificarEnderecoEmpresa(" sc ", " Joinville ", uf, cidade), TFalhaEnderecoEmpresa::Nenhuma);
    EXPECT_EQ(VerificarEnderecoEmpresa("SC", "", uf, cidade), TFalhaEnderecoEmpresa::Nenhuma);
    // The state is judged first: the city callback would refuse this pair as well, but UFInvalida
    // is what comes back.
    EXPECT_EQ(VerificarEnderecoEmpresa("XX", "Joinville", uf, cidade), TFalhaEnderecoEmpresa::UFInvalida);
    EXPECT_EQ(VerificarEnderecoEmpresa("SC", "Blumenal", uf, cidade), TFalhaEnderecoEmpresa::MunicipioInvalido);

    // The name is matched without regard to case and the callback gets the catalogue's definition.
    // Its 7 comes back as 1, so the value read is normalised before it is returned.
    EXPECT_EQ(LerDefinicaoCalendarioFiscal("dia1", [](const TDefinicaoConfigPDV& d) {
                  EXPECT_EQ(d.Chave, QStringLiteral("Dia1"));
                  return QStringLiteral("7");
              }),
              QStringLiteral("1"));
    EXPECT_EQ(Recusa<EInvalidOpException>([] { LerDefinicaoCalendarioFiscal("Dia8", [](const TDefinicaoConfigPDV&) { return QString(); }); }),
              QStringLiteral("Definicao do calendario ausente: Dia8"));
}

TEST(CatalogoConfiguracao, ValoresComoOBancoAceita) {
    EXPECT_NO_THROW(ValidarValorConfiguracao(TValorConfiguracaoPDV::Criar(" pdv ", " cfopst ", 'I', "5405")));
    // Group and key are trimmed and put in upper case, but the value keeps its blanks. Nothing is
    // validated at this point: " x " is no integer and is still accepted by Criar.
    const auto v = TValorConfiguracaoPDV::Criar(" pdv ", " cfopst ", 'I', " x ");
    EXPECT_EQ(v.Grupo, QStringLiteral("PDV"));
    EXPECT_EQ(v.Chave, QStringLiteral("CFOPST"));
    EXPECT_EQ(v.Valor, QStringLiteral(" x "));

    struct Caso { QString grupo, chave; char tipo; QString valor; const char* mensagem; };
    // Each row breaks one rule and keeps the others. The lengths 41, 65 and 2049 are one above the
    // limits accepted at the end of this case.
    const Caso casos[] = {
        {"PDV|X", "A", 'S', "", "Identificador de configuracao invalido"},
        {"PDV", "A=B", 'S', "", "Identificador de configuracao invalido"},
        {"  ", "A", 'S', "", "Identificador de configuracao invalido"},
        {QString(41, QLatin1Char('G')), "A", 'S', "", "Identificador de configuracao invalido"},
        {"PDV", QString(65, QLatin1Char('K')), 'S', "", "Identificador de configuracao invalido"},
        {"PDV", "A", 'S', QString(2049, QLatin1Char('v')), "Valor de configuracao excede o limite"},
        {"PDV", "A", 'B', "2", "Booleano de configuracao invalido"},
        {"PDV", "A", 'D', "1,5", "Decimal de configuracao invalido"},
        {"PDV", "A", 'I', "x", "Inteiro de configuracao invalido"},
        {"PDV", "A", 'X', "1", "Tipo de configuracao invalido"},
    };
    // The value is built directly and not through Criar, so the group made of blanks reaches the
    // validator as it is.
    for (const auto& c : casos)
        EXPECT_EQ(Recusa<EArgumentException>([&] { ValidarValorConfiguracao({c.grupo, c.chave, QLatin1Char(c.tipo), c.valor}); }),
                  QString::fromLatin1(c.mensagem))
            << c.grupo.toStdString() << "|" << c.chave.toStdString();
    EXPECT_NO_THROW(ValidarValorConfiguracao({QString(40, QLatin1Char('G')), QString(64, QLatin1Char('K')), 'S', QString(2048, 'v')}));
}
