/*
 * Builds the fiscal data of a product for an NFC-e from its row in the local database, and
 * attaches the RTC tax rule that applies to it. Rules come from two origins kept apart by ORIGEM:
 * those marked R are only read, chosen by fiscal date and checked, while those marked W are
 * registered here from rates supplied by the caller. CapturarProdutoFiscal covers the first path
 * and CapturarProdutoFiscalWeb the second. LerRegraRTC turns rows of either origin into the same
 * structure. Data that cannot be emitted raises an error worded for the operator.
 */
#include "nfce/emission/context/CapturaProdutoFiscal.h"

#include <optional>

#include "foundation/core/Identificador.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"
#include "nfce/document/TextoXml.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TConexao;
using BancoDados::TOpcoesTransacao;
using BancoDados::TRegistro;
using BancoDados::TTransacao;
using BancoDados::TValor;

namespace {

// The barcode is passed in and returned as a column, so ProdutoFiscalDeRegistro can take
// everything from a single record.
const QString kConsultaProduto =
    QStringLiteral("select P.ID_PRODUTO, P.DESCRICAO, P.CFOP, P.NCM, P.CST, P.CSOSN, P.CEST, P.PIS_CST, P.PIS_ALIQ, "
                   "P.COFINS_CST, P.COFINS_ALIQ, P.ALIQUOTA_VALOR, P.CPRODANP, P.TRIB_UNID, P.TRIB_QT, P.GAS_PGLP, "
                   "P.GAS_PGNN, P.GAS_PGNI, P.GAS_VPART, P.TRIB_GTIN, P.CCLASSTRIB, P.ALIQ_CBS, P.ALIQ_IBSMUN, "
                   "P.ALIQ_IBSUF, cast(:EAN as varchar(14)) as EAN "
                   "from TB_PRODUTO P where P.ID_PRODUTO = :ID");

// Shared by the queries for both origins and read by name in LerRegraRTC, so a new field must be
// added in both places. It has to stay above kConsultaRegraVigente, which concatenates it during
// static initialisation and would otherwise use a string not yet built.
const QString kColunasRegra = QStringLiteral(
    "R.ID, R.ORIGEM, R.CCLASSTRIB, R.CST_IBSCBS, R.INICIO_VIGENCIA, R.FIM_VIGENCIA, R.ALIQ_IBSUF, "
    "R.ALIQ_IBSMUN, R.ALIQ_CBS, R.ALIQ_IS, R.P_RED_IBSUF, R.P_RED_IBSMUN, R.P_RED_CBS, R.P_DIF_IBSUF, "
    "R.P_DIF_IBSMUN, R.P_DIF_CBS, R.P_DEVTRIB_IBSUF, R.P_DEVTRIB_IBSMUN, R.P_DEVTRIB_CBS, R.P_CREDPRES_IBS, "
    "R.P_CREDPRES_CBS, R.CST_IS, R.CCLASSTRIB_IS, R.CCREDPRES, R.IND_MONOFASICO, R.CBS_PENDENTE");

// The rules of the active back-office batch in force on a date, with the
// batch classification's NFC-e flag and the fuel's monophasic data.
const QString kConsultaRegraVigente =
    QStringLiteral("select ") + kColunasRegra +
    QStringLiteral(", C.IND_NFCE, M.UNIDADE_TRIBUTAVEL as RTC_UNIDADE_MONO, M.ADREM_IBS as RTC_ADREM_IBS, "
                   "M.ADREM_CBS as RTC_ADREM_CBS "
                   "from TB_PDV_RTC_REGRA R "
                   "join TB_PDV_RTC_LOTE L on L.ID = R.ID_LOTE and L.ORIGEM = 'R' and L.ATIVO = 'S' "
                   "join TB_PDV_RTC_CLASSE C on C.ID_LOTE = R.ID_LOTE and C.CCLASSTRIB = R.CCLASSTRIB "
                   "and C.CST_IBSCBS = R.CST_IBSCBS "
                   "left join TB_PDV_RTC_MONO_REGRA M on M.ID_REGRA = R.ID and M.COD_ANP = :ANP "
                   "where R.ORIGEM = 'R' and trim(R.CCLASSTRIB) = :CLASSE "
                   "and cast(R.INICIO_VIGENCIA as date) <= :DATA "
                   "and (R.FIM_VIGENCIA is null or cast(R.FIM_VIGENCIA as date) >= :DATA) "
                   "order by R.INICIO_VIGENCIA desc");

// "Produto %d%s. %s %s": identifier, label, problem, advice.
[[noreturn]] void RecusarProduto(int id, const QString& rotulo, const QString& problema, const QString& conselho = {}) {
    const QString c = conselho.isEmpty() ? QStringLiteral("Confira o campo no cadastro fiscal do produto na "
                                                          "retaguarda e atualize a carga do PDV.")
                                         : conselho;
    // The three texts go in through one arg call, which replaces them in a single pass. With
    // chained calls, a product description containing something like %3 would be taken for a
    // placeholder.
    throw EDatabaseError(QStringLiteral("Produto %1%2. %3 %4").arg(id).arg(rotulo, problema, c));
}

// CST 515 belongs to both groups, so such a rule must satisfy the reduction and the deferral
// checks below.
bool CSTComReducao(const QString& cst) { return cst == u"011" || cst == u"200" || cst == u"515"; }
bool CSTComDiferimento(const QString& cst) { return cst == u"510" || cst == u"515"; }

bool PercentualValido(Currency p) { return !p.IsNegative() && p <= Currency::FromInt(100); }

// Checks 4 to 14 of a back-office rule for what the terminal can emit.
void ConferirRegraVigente(const TRegraRTC& r, const QString& classe, int codigoANP, int ano) {
    // Every call throws, which is why the switch cases below need no break after it.
    const auto recusa = [](const QString& texto) { throw EDatabaseError(texto); };
    if (r.CBSPendente)
        recusa(QStringLiteral("Aliquota CBS pendente para a classificacao RTC %1.").arg(classe));
    if (r.Monofasico) {
        // Only gmPadrao goes on to the unit and rate checks.
        switch (ClassificarGLPMonofasico(r.Classificacao, codigoANP)) {
        case gmRetencaoAnterior:
            recusa(QStringLiteral("GLP classificado como 620006 exige IBS e CBS retidos anteriormente; esses "
                                  "valores nao fazem parte dos dados recebidos pelo PDV."));
        case gmNaoSuportado:
            recusa(QStringLiteral("Regra monofasica RTC ainda nao suportada para este produto no PDV."));
        case gmPadrao: break;
        }
        // The monophasic columns come from a left join and are null when the rule has no row for
        // this ANP code; the unit check is the first to notice that.
        if (r.UnidadeMonofasica.trimmed().isEmpty())
            recusa(QStringLiteral("Configure na retaguarda a unidade tributavel monofasica do GLP (ANP 210203001)."));
        // The required rates change with the fiscal year. 2026 needs the ad valorem rates of IBS
        // and CBS; 2027 and 2028 need ad valorem IBS and ad rem CBS; from 2029 both are ad rem.
        // The flags test presence and not value, so a stored zero passes and a null does not.
        if (ano <= 2028 && (!r.AliquotaUFInformada || !r.AliquotaMunicipioInformada))
            recusa(QStringLiteral("Configure na retaguarda as aliquotas ad valorem do IBS para o GLP."));
        if (ano == 2026 && !r.AliquotaCBSInformada)
            recusa(QStringLiteral("Configure na retaguarda a aliquota ad valorem da CBS para o GLP em 2026."));
        if (ano > 2026 && !r.AdRemCBSInformado)
            recusa(QStringLiteral("Configure na retaguarda a aliquota monofasica ad rem da CBS para o GLP."));
        if (ano > 2028 && !r.AdRemIBSInformado)
            recusa(QStringLiteral("Configure na retaguarda a aliquota monofasica ad rem do IBS para o GLP."));
    } else {
        static const QStringList suportados{QStringLiteral("000"), QStringLiteral("011"), QStringLiteral("200"),
                                            QStringLiteral("400"), QStringLiteral("410"), QStringLiteral("510"),
                                            QStringLiteral("515"), QStringLiteral("820")};
        if (!suportados.contains(r.CST))
            recusa(QStringLiteral("Regra RTC exige tributacao ainda nao disponivel no PDV: %1.").arg(classe));
    }
    // From here on the checks apply to monophasic rules too. These eleven percentages must lie
    // between 0 and 100 inclusive, while the four rates only have to be non-negative.
    const Currency percentuais[] = {
        r.ReducaoUF,      r.ReducaoMunicipio, r.ReducaoCBS,         r.DiferimentoUF, r.DiferimentoMunicipio,
        r.DiferimentoCBS, r.DevolucaoUF,      r.DevolucaoMunicipio, r.DevolucaoCBS,  r.CreditoIBS,
        r.CreditoCBS};
    bool valido = !r.AliquotaUF.IsNegative() && !r.AliquotaMunicipio.IsNegative() && !r.AliquotaCBS.IsNegative() &&
                  !r.AliquotaIS.IsNegative();
    for (const Currency p : percentuais)
        valido = valido && PercentualValido(p);
    if (!valido)
        recusa(QStringLiteral("Percentual RTC invalido na classificacao %1.").arg(classe));
    const bool reducao = !r.ReducaoUF.IsZero() || !r.ReducaoMunicipio.IsZero() || !r.ReducaoCBS.IsZero();
    const bool diferimento =
        !r.DiferimentoUF.IsZero() || !r.DiferimentoMunicipio.IsZero() || !r.DiferimentoCBS.IsZero();
    if (reducao && !CSTComReducao(r.CST))
        recusa(QStringLiteral("Reducao RTC incompativel com a classificacao %1.").arg(classe));
    if (diferimento && !CSTComDiferimento(r.CST))
        recusa(QStringLiteral("Diferimento RTC incompativel com a classificacao %1.").arg(classe));
    // Under a reduction CST, each of the three shares needs a non-zero reduction or a non-zero
    // rate. With CST 200, a municipal reduction of 0 and a municipal rate of 0 is refused, but a
    // reduction of 60 with the same zero rate passes.
    if (CSTComReducao(r.CST) && ((r.ReducaoUF.IsZero() && r.AliquotaUF.IsZero()) ||
                                 (r.ReducaoMunicipio.IsZero() && r.AliquotaMunicipio.IsZero()) ||
                                 (r.ReducaoCBS.IsZero() && r.AliquotaCBS.IsZero())))
        recusa(QStringLiteral("Biblioteca XML nao gera reducao obrigatoria zerada na classificacao %1.").arg(classe));
    // Stricter than the reduction test: all three deferral percentages must be non-zero, whatever
    // the rates are.
    if (CSTComDiferimento(r.CST) &&
        (r.DiferimentoUF.IsZero() || r.DiferimentoMunicipio.IsZero() || r.DiferimentoCBS.IsZero()))
        recusa(
            QStringLiteral("Biblioteca XML nao gera diferimento obrigatorio zerado na classificacao %1.").arg(classe));
    const Currency cem = Currency::FromInt(100);
    // Tested separately for state, municipality and CBS: 60 plus 40 is accepted, 70 plus 40 is
    // refused.
    if (r.DiferimentoUF + r.DevolucaoUF > cem || r.DiferimentoMunicipio + r.DevolucaoMunicipio > cem ||
        r.DiferimentoCBS + r.DevolucaoCBS > cem)
        recusa(QStringLiteral("Diferimento e devolucao RTC excedem 100 por cento."));
    if (!r.CodigoCredito.isEmpty()) {
        bool ok = false;
        const int codigo = r.CodigoCredito.toInt(&ok);
        // The length test keeps the leading zero mandatory: 07 passes, 7 does not, and 14 is out
        // of range.
        if (r.CodigoCredito.size() != 2 || !ok || codigo < 1 || codigo > 13)
            recusa(QStringLiteral("Codigo de credito RTC invalido na classificacao %1.").arg(classe));
    }
    // The IS CST and its classification come together or not at all, a non-zero IS rate needs that
    // CST, and a presumed credit needs its code. A credit code without a credit percentage is
    // accepted.
    if (r.CSTIS.isEmpty() != r.ClassificacaoIS.isEmpty() || (!r.AliquotaIS.IsZero() && r.CSTIS.isEmpty()) ||
        ((!r.CreditoIBS.IsZero() || !r.CreditoCBS.IsZero()) && r.CodigoCredito.isEmpty()))
        recusa(QStringLiteral("Grupo RTC incompleto na classificacao %1.").arg(classe));
}

} // namespace

// Converts the current row without judging it; the checks for back-office rules are in
// ConferirRegraVigente.
TRegraRTC LerRegraRTC(const TRegistro& g) {
    TRegraRTC r;
    r.ID = g.Texto("ID").trimmed();
    r.Origem = g.Texto("ORIGEM").trimmed();
    r.Classificacao = g.Texto("CCLASSTRIB").trimmed();
    r.CST = g.Texto("CST_IBSCBS").trimmed();
    r.Inicio = g.DataHora("INICIO_VIGENCIA");
    // Fim has meaning only when TemFim is true; a null end date means the rule is open-ended.
    r.TemFim = !g.Nulo("FIM_VIGENCIA");
    r.Fim = g.DataHora("FIM_VIGENCIA");
    r.AliquotaUF = g.Moeda("ALIQ_IBSUF");
    r.AliquotaMunicipio = g.Moeda("ALIQ_IBSMUN");
    r.AliquotaCBS = g.Moeda("ALIQ_CBS");
    // These flags keep a rate stored as zero distinct from one never filled in, a difference the
    // amount alone does not show.
    r.AliquotaUFInformada = !g.Nulo("ALIQ_IBSUF");
    r.AliquotaMunicipioInformada = !g.Nulo("ALIQ_IBSMUN");
    r.AliquotaCBSInformada = !g.Nulo("ALIQ_CBS");
    r.AliquotaIS = g.Moeda("ALIQ_IS");
    r.ReducaoUF = g.Moeda("P_RED_IBSUF");
    r.ReducaoMunicipio = g.Moeda("P_RED_IBSMUN");
    r.ReducaoCBS = g.Moeda("P_RED_CBS");
    r.DiferimentoUF = g.Moeda("P_DIF_IBSUF");
    r.DiferimentoMunicipio = g.Moeda("P_DIF_IBSMUN");
    r.DiferimentoCBS = g.Moeda("P_DIF_CBS");
    r.DevolucaoUF = g.Moeda("P_DEVTRIB_IBSUF");
    r.DevolucaoMunicipio = g.Moeda("P_DEVTRIB_IBSMUN");
    r.DevolucaoCBS = g.Moeda("P_DEVTRIB_CBS");
    r.CreditoIBS = g.Moeda("P_CREDPRES_IBS");
    r.CreditoCBS = g.Moeda("P_CREDPRES_CBS");
    r.CSTIS = g.Texto("CST_IS").trimmed();
    r.ClassificacaoIS = g.Texto("CCLASSTRIB_IS").trimmed();
    r.CodigoCredito = g.Texto("CCREDPRES").trimmed();
    r.Monofasico = g.Texto("IND_MONOFASICO").trimmed().compare(u"S", Qt::CaseInsensitive) == 0;
    r.CBSPendente = g.Texto("CBS_PENDENTE").trimmed().compare(u"S", Qt::CaseInsensitive) == 0;
    // The monophasic columns exist only in the back-office query. The queries for web rules do not
    // select them, so their presence is tested before reading.
    if (g.TemColuna(QStringLiteral("RTC_UNIDADE_MONO")))
        r.UnidadeMonofasica = g.Texto("RTC_UNIDADE_MONO").trimmed();
    if (g.TemColuna(QStringLiteral("RTC_ADREM_IBS"))) {
        r.AdRemIBS = g.Moeda("RTC_ADREM_IBS");
        r.AdRemIBSInformado = !g.Nulo("RTC_ADREM_IBS");
    }
    if (g.TemColuna(QStringLiteral("RTC_ADREM_CBS"))) {
        r.AdRemCBS = g.Moeda("RTC_ADREM_CBS");
        r.AdRemCBSInformado = !g.Nulo("RTC_ADREM_CBS");
    }
    return r;
}

// Uses no database itself: table lookups come in through `consultas`, and any of its functions may
// be left empty. Without NCMExiste the NCM is not looked up, without CFOPPermitido the built-in
// CFOP list decides, and without BuscarANP a product with an ANP code is refused.
TProdutoFiscalNFCe ProdutoFiscalDeRegistro(const TRegistro& g, const QString& uf, const TConfiguracaoCFOP& cfop,
                                           const TConsultasCadastroFiscal& consultas) {
    if (g.Vazio())
        throw EDatabaseError(QStringLiteral("Produto fiscal nao encontrado"));
    TProdutoFiscalNFCe p;
    p.IDProduto = g.Inteiro("ID_PRODUTO");
    const int id = p.IDProduto;
    QString rotulo;
    if (g.TemColuna(QStringLiteral("DESCRICAO")) && !g.Texto("DESCRICAO").trimmed().isEmpty())
        rotulo = QStringLiteral(" - ") + g.Texto("DESCRICAO").trimmed();

    p.CST = NFe::ApenasNumeros(g.Texto("CST").trimmed());
    // The first digit is skipped and the next two give the tax situation: 060 yields 60. A
    // two-digit 60 yields just 0 and is refused as incomplete.
    const QString situacao = p.CST.mid(1, 2);
    if (situacao.size() < 2)
        RecusarProduto(id, rotulo, QStringLiteral("O campo CST está vazio ou incompleto."));
    // Situations 60 and 61 both count as tax substitution; this makes the CEST mandatory and
    // selects the CFOPST default.
    const bool substituicao = situacao == u"60" || situacao == u"61";
    p.CSOSN = NFe::ApenasNumeros(g.Texto("CSOSN"));

    // The text as registered is kept for the error message, while the digits alone are checked and
    // emitted: 2711.19.10 becomes 27111910.
    const QString ncmCadastro = g.Texto("NCM");
    p.NCM = NFe::ApenasNumeros(ncmCadastro);
    if (p.NCM.size() != 8)
        RecusarProduto(id, rotulo, QStringLiteral("O NCM informado (%1) deve conter oito dígitos.").arg(ncmCadastro));
    if (consultas.NCMExiste && !consultas.NCMExiste(p.NCM))
        RecusarProduto(id, rotulo,
                       QStringLiteral("O NCM ") + p.NCM + QStringLiteral(" não foi encontrado na tabela IBPT do PDV."),
                       QStringLiteral("Confira o NCM na retaguarda e atualize a carga. Se o NCM estiver correto, "
                                      "peça ao suporte para verificar a tabela IBPT."));

    p.CEST = NFe::ApenasNumeros(g.Texto("CEST"));
    // The product's own CEST takes precedence. The lookup by NCM is tried only under tax
    // substitution; other products may go on without a CEST.
    if (p.CEST.isEmpty() && substituicao && consultas.BuscarCEST)
        p.CEST = consultas.BuscarCEST(p.NCM).trimmed();
    if (p.CEST.isEmpty() && substituicao)
        RecusarProduto(id, rotulo, QStringLiteral("O CEST está ausente para o produto com substituição tributária."));

    const auto permitido = [&consultas](const QString& c) {
        return consultas.CFOPPermitido ? consultas.CFOPPermitido(c.toInt()) : CFOPPermitidoNFCe(c.toInt());
    };
    const QString cfopCadastro = g.Texto("CFOP");
    p.CFOP = NFe::ApenasNumeros(cfopCadastro);
    // A CFOP that is not accepted is cleared and from then on treated like a missing one, so the
    // terminal's default replaces it without an error.
    if (!permitido(p.CFOP))
        p.CFOP.clear();
    if (p.CFOP.isEmpty()) {
        int padrao = cfop.CFOPNaoTributados;
        QString rotuloCFOP = QStringLiteral("não tributado");
        // CST 000 gives situation 00 and the taxed default, 060 gives the substitution default,
        // and any other, such as 040, gives the non-taxed one. The default must pass the same
        // acceptance test, and only when it fails too is the product refused.
        if (situacao == u"00") {
            padrao = cfop.CFOPTributados;
            rotuloCFOP = QStringLiteral("tributado");
        } else if (substituicao) {
            padrao = cfop.CFOPST;
            rotuloCFOP = QStringLiteral("substituição tributária");
        }
        p.CFOP = QString::number(padrao);
        if (!permitido(p.CFOP))
            RecusarProduto(id, rotulo,
                           QStringLiteral("O CFOP do cadastro (%1) e o CFOP padrão do terminal (%2, %3) não são "
                                          "aceitos para esta NFC-e.")
                               .arg(cfopCadastro, p.CFOP, rotuloCFOP),
                           QStringLiteral("Confira o CFOP do produto na retaguarda e o CFOP padrão em /CONFIG → "
                                          "NFC-e. Atualize a carga se corrigir o produto."));
    }

    p.EAN = g.Texto("EAN").trimmed();
    p.PISCST = g.Texto("PIS_CST");
    p.COFINSCST = g.Texto("COFINS_CST");
    p.AliquotaICMS = g.Moeda("ALIQUOTA_VALOR");
    p.AliquotaPIS = g.Moeda("PIS_ALIQ");
    p.AliquotaCOFINS = g.Moeda("COFINS_ALIQ");

    p.CClassTrib = g.Texto("CCLASSTRIB").trimmed();
    // The registered rates are used only together with a classification; when it is blank,
    // whatever rates the row holds are ignored.
    if (!p.CClassTrib.isEmpty()) {
        p.AliquotaIBSUF = g.Moeda("ALIQ_IBSUF");
        p.AliquotaIBSMun = g.Moeda("ALIQ_IBSMUN");
        p.AliquotaCBS = g.Moeda("ALIQ_CBS");
    } else {
        // Products without classification take the general rule of 2026.
        p.CClassTrib = QStringLiteral("000001");
        p.AliquotaIBSUF = Currency::Parse(u"0.1");
        p.AliquotaIBSMun = Currency();
        p.AliquotaCBS = Currency::Parse(u"0.9");
    }

    p.GTINTrib = g.Texto("TRIB_GTIN").trimmed();
    p.UnidadeTrib = g.Texto("TRIB_UNID").trimmed();
    p.MultiplicadorTrib = g.Moeda("TRIB_QT");
    p.CodigoANP = g.Inteiro("CPRODANP");
    p.UFConsumo = uf;
    // An ANP code above zero makes the description mandatory. The gas composition fields are read
    // only for the CodigoANPGLP code, and the ad rem ICMS value only when that product is also in
    // situation 61.
    if (p.CodigoANP > 0) {
        p.DescricaoANP = consultas.BuscarANP ? consultas.BuscarANP(p.CodigoANP) : QString();
        if (p.DescricaoANP.isEmpty())
            RecusarProduto(id, rotulo, QStringLiteral("O código ANP %1 não foi localizado.").arg(p.CodigoANP));
        if (p.CodigoANP == CodigoANPGLP) {
            p.PercentualGLP = g.Moeda("GAS_PGLP");
            p.PercentualGNn = g.Moeda("GAS_PGNN");
            p.PercentualGNi = g.Moeda("GAS_PGNI");
            p.ValorPartida = g.Moeda("GAS_VPART");
            if (situacao == u"61" && consultas.BuscarAdRem)
                p.AdRemICMS = consultas.BuscarAdRem(p.CodigoANP);
        }
    }
    return p;
}

// Returns the single back-office rule in force on the fiscal date, already checked for emission.
// No match raises a type of its own, so that a caller can tell it from a rule that exists but is
// unusable.
TRegraRTC CarregarRegraRTCVigente(TConexao& conexao, const QString& classificacao, int codigoANP,
                                  const QDateTime& dataFiscal) {
    const QString classe = classificacao.trimmed();
    if (classe.isEmpty() || !dataFiscal.isValid())
        throw EArgumentException(QStringLiteral("Informe classificacao e data fiscal para consultar RTC"));
    TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    // Only the date part is sent and both ends of the period are inclusive, so a rule starting at
    // 14:00 applies to the whole of that day.
    BancoDados::TResultado r =
        tx.Consultar(kConsultaRegraVigente, {{"ANP", codigoANP}, {"CLASSE", classe}, {"DATA", dataFiscal.date()}});
    if (!r.Proximo())
        throw ERegraRTCVigenteNaoEncontrada(QStringLiteral("Regra RTC vigente nao encontrada para ") + classe +
                                            QStringLiteral(". Atualize os cadastros da retaguarda."));
    if (r.Texto("IND_NFCE").trimmed() != u"1")
        throw EDatabaseError(QStringLiteral("Classificacao RTC ") + classe +
                             QStringLiteral(" nao esta habilitada para NFC-e."));
    // The row must be copied before the next Proximo, which moves the result on to another row.
    const TRegraRTC regra = LerRegraRTC(r);
    ConferirRegraVigente(regra, classe, codigoANP, dataFiscal.date().year());
    // A second row means that more than one rule matches the date. It is refused rather than
    // settled by taking the latest start, so the tax never depends on the sort order.
    if (r.Proximo())
        throw EDatabaseError(QStringLiteral("Vigencias RTC sobrepostas para ") + classe + QStringLiteral("."));
    return regra;
}

// Reads the product row, converts it and, when `usarRetaguardaRTC` is set, loads the rule for its
// classification and applies it. Otherwise the product keeps the rates that
// ProdutoFiscalDeRegistro gave it.
TProdutoFiscalNFCe CapturarProdutoFiscal(TConexao& conexao, int idProduto, const QString& ean, const QString& uf,
                                         const TConfiguracaoCFOP& cfop, const TConsultasCadastroFiscal& consultas,
                                         bool usarRetaguardaRTC, const QDateTime& dataFiscal) {
    std::optional<TRegistro> linha;
    {
        // The inner block ends this transaction before CarregarRegraRTCVigente starts another on
        // the same connection. The barcode is cut to 14 characters to fit the cast in the query.
        TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
        linha = tx.ConsultarRegistro(kConsultaProduto, {{"EAN", ean.left(14)}, {"ID", idProduto}});
    }
    if (!linha)
        throw EDatabaseError(QStringLiteral("O produto %1 não está na base local do PDV. Confira o cadastro "
                                            "na retaguarda e atualize a carga deste terminal.")
                                 .arg(idProduto));
    const QString descricao = linha->Texto("DESCRICAO").trimmed();
    // Has to come before the conversion, which fills a blank classification with 000001; after
    // that, the missing registration could no longer be noticed.
    if (usarRetaguardaRTC && linha->Texto("CCLASSTRIB").trimmed().isEmpty())
        throw EArgumentException(QStringLiteral("Produto %1 - %2 sem classificação RTC. Informe o cClassTrib no "
                                                "cadastro do produto na retaguarda e atualize a carga.")
                                     .arg(idProduto)
                                     .arg(descricao));
    TProdutoFiscalNFCe p = ProdutoFiscalDeRegistro(*linha, uf, cfop, consultas);
    if (usarRetaguardaRTC) {
        TRegraRTC regra;
        try {
            regra = CarregarRegraRTCVigente(conexao, p.CClassTrib, p.CodigoANP, dataFiscal);
        } catch (const ERegraRTCVigenteNaoEncontrada&) {
            // Same exception type, but now naming the product, which the rule lookup does not
            // know. Other errors from that lookup pass through unchanged.
            throw ERegraRTCVigenteNaoEncontrada(
                QStringLiteral("Regra RTC vigente não encontrada para o cClassTrib %1 do produto %2 - %3. Cadastre "
                               "ou ajuste a vigência da regra na retaguarda e atualize a carga.")
                    .arg(p.CClassTrib)
                    .arg(idProduto)
                    .arg(descricao));
        }
        p.AplicarRTCRetaguarda(regra, dataFiscal.date().year());
    }
    return p;
}

// Returns the terminal's latest web rule for the classification when its three rates equal the
// given ones, and otherwise registers a new batch and rule. Existing rows are never updated. With
// a transaction from the caller, the new rows become permanent only when the caller commits. These
// rules carry origin W, so kConsultaRegraVigente does not select them.
TRegraRTC GarantirRegraRTCWeb(TConexao& conexao, int terminal, const QString& classificacao, Currency aliquotaUF,
                              Currency aliquotaMunicipio, Currency aliquotaCBS, const QDateTime& dataFiscal,
                              TTransacao* transacao) {
    const QString classe = classificacao.trimmed();
    if (terminal <= 0 || classe.isEmpty() || classe.size() > 15 || !dataFiscal.isValid())
        throw EArgumentException(QStringLiteral("Dados RTC do webservice invalidos"));
    TTransacao propria;
    if (!transacao) {
        // Waits a little for another terminal registering at the same time.
        propria = conexao.IniciarTransacao(TOpcoesTransacao::ComEspera(10));
        transacao = &propria;
    }
    TTransacao& tx = *transacao;
    // The row lock lasts until the transaction ends, so two callers cannot both be between the
    // comparison and the insert. It must therefore be taken before the latest rule is read.
    if (!tx.ConsultarRegistro(QStringLiteral("select VERSAO_BANCO from TB_CONTROLE with lock")))
        throw EDatabaseError(QStringLiteral("Controle local indisponivel para cadastro RTC"));

    // Only the rule with the highest ORDEM is compared. If a rate goes from 0.1 to 0.2 and back to
    // 0.1, the third call registers a new rule instead of reusing the first.
    const auto ultima = tx.ConsultarRegistro(
        QStringLiteral("select first 1 ") + kColunasRegra +
            QStringLiteral(" from TB_PDV_RTC_REGRA R where R.ORIGEM = 'W' and R.TERMINAL = :TERMINAL "
                           "and trim(R.CCLASSTRIB) = :CLASSE order by R.ORDEM desc"),
        {{"TERMINAL", terminal}, {"CLASSE", classe}});
    TRegraRTC regra;
    const auto igual = [](const TRegistro& g, const char* coluna, Currency valor) {
        // A null column never matches, not even a given rate of zero.
        return !g.Nulo(coluna) && g.Moeda(coluna) == valor;
    };
    if (ultima && igual(*ultima, "ALIQ_IBSUF", aliquotaUF) && igual(*ultima, "ALIQ_IBSMUN", aliquotaMunicipio) &&
        igual(*ultima, "ALIQ_CBS", aliquotaCBS)) {
        regra = LerRegraRTC(*ultima);
    } else {
        const QString lote = NovoIdentificador();
        const QString id = NovoIdentificador();
        tx.Executar(QStringLiteral("insert into TB_PDV_RTC_LOTE (ID, ORIGEM, ATIVO, PUBLICADO_EM) "
                                   "values (:ID, 'W', 'S', current_timestamp)"),
                    {{"ID", lote}});
        // The generator supplies the increasing ORDEM by which the latest rule is found. Generator
        // values are not returned on rollback, but gaps do no harm because only the order is used.
        const int64_t ordem = tx.ProximoValorGerador(QStringLiteral("GEN_PDV_RTC_VERSAO"));
        // The CST is taken from the first three characters of the classification: 000001 gives
        // 000. No end date is written, so the row has no stated limit.
        tx.Executar(QStringLiteral("insert into TB_PDV_RTC_REGRA (ID, ID_LOTE, ORIGEM, TERMINAL, ORDEM, CCLASSTRIB, "
                                   "CST_IBSCBS, INICIO_VIGENCIA, ALIQ_IBSUF, ALIQ_IBSMUN, ALIQ_CBS) values (:ID, "
                                   ":LOTE, 'W', :TERMINAL, :ORDEM, :CLASSE, :CST, :INICIO, :UF, :MUN, :CBS)"),
                    {{"ID", id},
                     {"LOTE", lote},
                     {"TERMINAL", terminal},
                     {"ORDEM", ordem},
                     {"CLASSE", classe},
                     {"CST", classe.left(3)},
                     {"INICIO", dataFiscal},
                     {"UF", aliquotaUF},
                     {"MUN", aliquotaMunicipio},
                     {"CBS", aliquotaCBS}});
        // Read back through the same conversion as a reused rule, so both branches return what the
        // database holds, including columns the insert does not set.
        const auto nova = tx.ConsultarRegistro(QStringLiteral("select ") + kColunasRegra +
                                                   QStringLiteral(" from TB_PDV_RTC_REGRA R where R.ID = :ID"),
                                               {{"ID", id}});
        regra = LerRegraRTC(*nova);
    }
    // The three rates came with the call, so they count as informed in both branches.
    regra.AliquotaUFInformada = regra.AliquotaMunicipioInformada = regra.AliquotaCBSInformada = true;
    // `propria` is active only when the transaction was started here; a transaction received from
    // the caller is left open.
    if (propria.Ativa())
        propria.Confirmar();
    return regra;
}

// The product is changed only after the rule has been obtained, so a failure during registration
// leaves it as it was. ConferirRegraVigente is not applied on this path.
void CapturarProdutoFiscalWeb(TConexao& conexao, int terminal, const QString& classificacao, Currency aliquotaUF,
                              Currency aliquotaMunicipio, Currency aliquotaCBS, const QDateTime& dataFiscal,
                              TProdutoFiscalNFCe& produto, TTransacao* transacao) {
    const TRegraRTC regra = GarantirRegraRTCWeb(conexao, terminal, classificacao, aliquotaUF, aliquotaMunicipio,
                                                aliquotaCBS, dataFiscal, transacao);
    produto.AplicarRTCWeb(regra, classificacao, aliquotaUF, aliquotaMunicipio, aliquotaCBS, dataFiscal.date().year());
}

} // namespace Kestro::PDV::Fiscal
