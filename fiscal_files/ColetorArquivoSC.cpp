/*
 * Gathers the content of the SC file from the database: establishment, payments, products,
 * documents and stock. The collector opens one read-only snapshot transaction and hands it to each
 * reader, so the parts agree with one another even while sales go on. It settles the period first,
 * refuses it when documents are still unreconciled, then reads the parts and cross-checks stock
 * against products. Periods are whole days with an exclusive end, and stored moments are converted
 * to days in SC. Broken rules raise EArquivoSC2026, while incomplete product rows raise
 * EDatabaseError.
 */
#include "fiscal_files/ColetorArquivoSC.h"

#include <QSet>
#include <algorithm>
#include <memory>

#include "fiscal_files/AcumulacaoA2FireDAC.h"
#include "fiscal_files/DocumentoArquivoSC.h"
#include "fiscal_files/PosicaoEstoqueSC.h"
#include "fiscal_files/RecebimentoClienteSC.h"
#include "foundation/startup/DadosTerminal.h"
#include "nfce/document/FusoHorarioUF.h"

namespace Kestro::PDV::Fiscal {

using BancoDados::TIsolamento;
using BancoDados::TRegistro;
using BancoDados::TTransacao;

namespace {

[[noreturn]] void Recusar(const QString& texto) { throw EArquivoSC2026(texto); }

// An invalid date fails too, so callers need no separate check.
bool DiaInteiro(const QDateTime& d) { return d.isValid() && d.time() == QTime(0, 0); }

void Identificar(TDadosArquivoSC2026& dados, TTransacao& tx) {
    // With several companies registered, the one with the lowest ID_EMPRESA is taken.
    const auto empresa = tx.ConsultarRegistro(QStringLiteral(
        "select first 1 CNPJ, INSCR_ESTADUAL, INSCR_MUNICIPAL, RAZAO_SOCIAL from TB_EMPRESA order by ID_EMPRESA"));
    if (!empresa) Recusar(QStringLiteral("Cadastre o estabelecimento antes de exportar"));
    // Reduced by DigitosCNPJ because the stock lookups later filter by this value.
    dados.Estabelecimento.CNPJ = DigitosCNPJ(empresa->Texto("CNPJ"));
    dados.Estabelecimento.IE = empresa->Texto("INSCR_ESTADUAL");
    dados.Estabelecimento.IM = empresa->Texto("INSCR_MUNICIPAL");
    dados.Estabelecimento.RazaoSocial = empresa->Texto("RAZAO_SOCIAL");
}

// Archived historic documents and legacy coupons must be reconciled first.
void ExigirDocumentosConciliados(TTransacao& tx, const QDateTime& inicio, const QDateTime& fim) {
    // The period's days in SC, as the stored moments they span.
    const QDateTime i = NFe::InicioDoDiaNaUF(QLatin1String(UFArquivoSC), inicio.date());
    // The end is exclusive, matching the "<" in both queries: a period from 01/01 to 01/02 covers
    // January and leaves out the first moment of February.
    const QDateTime f = NFe::InicioDoDiaNaUF(QLatin1String(UFArquivoSC), fim.date());
    // One archived document inside the period is enough to refuse the whole export.
    if (tx.ConsultarRegistro(QStringLiteral("select first 1 1 from TB_PDV_DOCUMENTO_HIST where EMISSAO_ORIGINAL >= :I "
                                            "and EMISSAO_ORIGINAL < :F"),
                             {{"I", i}, {"F", f}}))
        Recusar(QStringLiteral("Documento historico arquivado exige conciliacao financeira antes de exportar"));
    // A coupon blocks the export when it shows signs of issue (stored XML, one of the listed
    // statuses or the offline flag) and lacks its sale or its fiscal document; having just one of
    // the two is not enough. A coupon with a null key counts as lacking the fiscal document, since
    // a comparison with null never holds. The ordering makes the message name the earliest one, so
    // repeated attempts point at the same coupon until it is reconciled.
    const auto legado = tx.ConsultarRegistro(
        QStringLiteral("select first 1 c.DFE_CHAVE from TB_CUPOM c where c.DFE_MODELO = 65 and c.DT_EMISSAO >= :I "
                       "and c.DT_EMISSAO < :F and (c.DFE_XML is not null or c.DFE_STATUS in (100, 150, 101, 135, "
                       "155) or c.DFE_NFCE_OFFLINE = 'S') and (not exists (select 1 from TB_PDV_VENDA v where "
                       "v.LEGADO_ECF = c.ECF and v.LEGADO_EMISSAO = c.DT_EMISSAO) or not exists (select 1 from "
                       "TB_PDV_FISCAL_DOCUMENTO d where d.CHAVE = c.DFE_CHAVE)) order by c.DT_EMISSAO, c.ECF"),
        {{"I", i}, {"F", f}});
    if (legado)
        Recusar(QStringLiteral("Documento legado ") + legado->Texto("DFE_CHAVE").trimmed() +
                QStringLiteral(" sem vinculo financeiro/fiscal comprovado: concilie antes de exportar"));
}

QList<TProdutoArquivoSC> LerProdutos(TTransacao& tx) {
    QList<TProdutoArquivoSC> produtos;
    QSet<QString> codigos;
    BancoDados::TResultado r = tx.Consultar(
        QStringLiteral("select ID_PRODUTO, DESCRICAO, UNIDADE, TIPO_PRODUCAO, TIPO_ARREDONDAMENTO, CST, CEST, NCM, "
                       "ALIQUOTA_VALOR, VL_UNITARIO, CCLASSTRIB, ALIQ_IBSUF, ALIQ_IBSMUN from TB_PRODUTO order by "
                       "ID_PRODUTO"));
    while (r.Proximo()) {
        TProdutoArquivoSC p = LerProdutoArquivoSC(r.Registro());
        // Codes are compared as LerProdutoArquivoSC returns them, already trimmed, so two codes
        // that differ only in surrounding blanks count as duplicates.
        if (codigos.contains(p.Codigo)) Recusar(QStringLiteral("Produto duplicado na coleta"));
        codigos.insert(p.Codigo);
        produtos.append(p);
    }
    return produtos;
}

} // namespace

// Turns one product row into the file's record, stopping at the first field that is absent, blank
// or malformed, so no partly filled product is returned.
TProdutoArquivoSC LerProdutoArquivoSC(const TRegistro& linha) {
    if (linha.Vazio() || !linha.TemColuna(QStringLiteral("ID_PRODUTO")))
        throw Infraestrutura::EDatabaseError(QStringLiteral("Produto nao encontrado para o arquivo de SC"));
    // Read ahead of the checks so that their messages can name the product; a null code becomes
    // empty here and is refused further down as a required field.
    const QString codigo = linha.Nulo("ID_PRODUTO") ? QString() : linha.Texto("ID_PRODUTO").trimmed();
    // Tells two failures apart: a column the query did not select, and a value the user must fill
    // in. The column must exist even for an optional field. The result refers to a value inside
    // the row, so it is valid only while the row lives.
    const auto campo = [&](const char* nome, bool obrigatorio = true) -> const BancoDados::TValor& {
        const QString coluna = QString::fromLatin1(nome);
        if (!linha.TemColuna(coluna))
            throw Infraestrutura::EDatabaseError(
                QStringLiteral("Produto %1: consulta sem o campo %2").arg(codigo, coluna));
        const BancoDados::TValor& v = linha.Valor(coluna);
        if (obrigatorio && (v.Nulo() || v.ComoTexto().trimmed().isEmpty()))
            throw Infraestrutura::EDatabaseError(
                QStringLiteral("Produto %1: preencha %2 no cadastro").arg(codigo, coluna));
        return v;
    };
    const auto texto = [&](const char* nome, bool obrigatorio = true) {
        const BancoDados::TValor& v = campo(nome, obrigatorio);
        return v.Nulo() ? QString() : v.ComoTexto().trimmed();
    };
    TProdutoArquivoSC p;
    p.Codigo = texto("ID_PRODUTO");
    p.Descricao = texto("DESCRICAO");
    p.Unidade = texto("UNIDADE");
    p.IAT = texto("TIPO_ARREDONDAMENTO");
    p.IPPT = texto("TIPO_PRODUCAO");
    const QString cst = texto("CST");
    // The first character is the origin and the other two are the ICMS code: "060" passes and
    // yields "60". A two-digit "60" is refused, because the cut below would then take the wrong
    // part.
    if (cst.size() != 3) Recusar(QStringLiteral("Produto %1: CST deve conter origem e dois digitos").arg(p.Codigo));
    // Compared with the range "0" to "9" because QChar::isDigit would also let through digits of
    // other scripts.
    for (const QChar c : cst)
        if (c < u'0' || c > u'9') Recusar(QStringLiteral("Produto %1: CST deve conter somente digitos").arg(p.Codigo));
    p.CSTICMS = cst.mid(1, 2);
    p.NCM = texto("NCM");
    // The one field that may be blank; a null becomes empty text.
    p.CEST = texto("CEST", false);
    p.CClassTrib = texto("CCLASSTRIB");
    // The CST of IBS and CBS is the first three characters of the classification, so "123456"
    // gives "123" and the two cannot disagree.
    p.CSTIBSCBS = p.CClassTrib.left(3);
    // Rates and price go through the required check first, so a null is refused instead of
    // silently becoming zero.
    p.AliquotaICMS = campo("ALIQUOTA_VALOR").ComoMoeda();
    p.AliquotaIBSUF = campo("ALIQ_IBSUF").ComoMoeda();
    p.AliquotaIBSMunicipio = campo("ALIQ_IBSMUN").ComoMoeda();
    p.ValorUnitario = campo("VL_UNITARIO").ComoMoeda();
    return p;
}

// Finds the first and last day that have data, both inclusive. It reads through the caller's
// transaction so that the period matches the rows collected afterwards.
std::pair<QDate, QDate> PeriodoDadosSC(TTransacao& tx, const QDateTime& geracao) {
    if (!tx.Ativa()) Recusar(QStringLiteral("Periodo exige snapshot de coleta ativo"));
    // Under another isolation, rows committed between two queries could fall outside the period
    // just computed.
    if (tx.Opcoes().Isolamento != TIsolamento::Instantaneo || !tx.Opcoes().SomenteLeitura)
        Recusar(QStringLiteral("Periodo exige snapshot somente leitura"));
    if (!geracao.isValid()) Recusar(QStringLiteral("Data de geracao obrigatoria"));
    const QString uf = QLatin1String(UFArquivoSC);
    std::pair<QDate, QDate> periodo;
    // Widens the period to include the given days; an end not yet set takes the new day as it is.
    // With 03/01 to 20/01 held, adding 01/01 to 15/01 gives 01/01 to 20/01.
    const auto alargar = [&](const QDate& primeiro, const QDate& ultimo) {
        periodo.first = periodo.first.isValid() ? std::min(periodo.first, primeiro) : primeiro;
        periodo.second = periodo.second.isValid() ? std::max(periodo.second, ultimo) : ultimo;
    };
    // Stored moments fall on their day in SC; stored days are days already.
    const auto momentos = tx.ConsultarRegistro(
        QStringLiteral("select min(T) as PRIMEIRO, max(T) as ULTIMO from (select cast(EMISSAO as timestamp) as T from "
                       "TB_PDV_FISCAL_DOCUMENTO union all select cast(APROVADO_EM as timestamp) from TB_PDV_PAGAMENTO "
                       "union all select cast(DT_EMISSAO as timestamp) from "
                       "TB_CUPOM union all select cast(EMISSAO_ORIGINAL as timestamp) from TB_PDV_DOCUMENTO_HIST union "
                       "all select cast(CRIADA_EM as timestamp) from "
                       "TB_PDV_CAIXA where TIPO = 'NF' union all select cast(OCORRIDA_EM as timestamp) from "
                       "TB_PDV_CAIXA where TIPO = 'NF' union all "
                       "select cast(DTHR_IMPRESSAO as timestamp) from TB_CAIXA where TIPO = 'NF')"));
    // The minimum is null only when no source has a moment, and then the maximum is null as well,
    // so one test covers both.
    if (momentos && !momentos->Nulo("PRIMEIRO"))
        alargar(NFe::DiaNaUF(uf, momentos->DataHora("PRIMEIRO")), NFe::DiaNaUF(uf, momentos->DataHora("ULTIMO")));
    // These columns hold plain days; passing them through the time zone conversion could move them
    // to a neighbouring day.
    const auto dias = tx.ConsultarRegistro(
        QStringLiteral("select min(D) as PRIMEIRO, max(D) as ULTIMO from (select DIA as D from TB_PDV_PAG_DIA_PROVA "
                       "union all select DIA from TB_PDV_A2_RECEBIMENTO)"));
    if (dias && !dias->Nulo("PRIMEIRO")) alargar(dias->Data("PRIMEIRO"), dias->Data("ULTIMO"));
    // Without data, the day of the generation.
    if (!periodo.first.isValid()) alargar(NFe::DiaNaUF(uf, geracao), NFe::DiaNaUF(uf, geracao));
    return periodo;
}

TDadosArquivoSC2026 ColetarArquivoSC2026(BancoDados::TConexao* conexao, const TDadosArquivoSC2026& base,
                                         const QList<int>& produtosEstoque, const QDateTime& inicioPedido,
                                         const QDateTime& fimPedido, const QDateTime& geracao, bool lerEmpresa,
                                         const std::function<void()>& snapshotAberto) {
    if (!conexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    // The collection needs a transaction with its own isolation, so one already open on the
    // connection is refused, not reused.
    if (conexao->EmTransacao()) Recusar(QStringLiteral("Coletor exige conexao sem transacao"));
    TDadosArquivoSC2026 dados;
    // Only the identification is taken from the base; lists it may carry are ignored and read
    // anew.
    dados.Estabelecimento = base.Estabelecimento;
    dados.Desenvolvedor = base.Desenvolvedor;
    dados.Aplicativo = base.Aplicativo;
    dados.Versao = base.Versao;

    // One snapshot for every record; rolled back by its destructor on any way out.
    TTransacao tx = conexao->IniciarTransacao({TIsolamento::Instantaneo, true, 0});
    // The snapshot begins with its first statement.
    (void)tx.ConsultarValor(QStringLiteral("select 1 from RDB$DATABASE"));
    // Called once the snapshot is fixed: what other connections commit from here on is not seen by
    // the reads below.
    if (snapshotAberto) snapshotAberto();
    // Replaces the establishment copied from the base, and must come before the stock lookup that
    // uses its CNPJ.
    if (lerEmpresa) Identificar(dados, tx);

    QDateTime inicio = inicioPedido, fim = fimPedido;
    // Each missing end is filled on its own, so a request may fix just the start or just the end.
    if (!inicio.isValid() || !fim.isValid()) {
        const auto [primeiro, ultimo] = PeriodoDadosSC(tx, geracao);
        if (!inicio.isValid()) inicio = QDateTime(primeiro, QTime(0, 0));
        // The last day found is inclusive and the period's end is not: data up to 31/01 gives an
        // end of 01/02 at 00:00.
        if (!fim.isValid()) fim = QDateTime(ultimo.addDays(1), QTime(0, 0));
    }
    // Also applies to ends given by the caller: a time other than midnight is refused, and so is
    // an end equal to the start.
    if (!DiaInteiro(inicio) || !DiaInteiro(fim) || !(inicio < fim))
        Recusar(QStringLiteral("Informe periodo com dias completos e fim exclusivo"));
    ExigirDocumentosConciliados(tx, inicio, fim);

    // Built with an empty owner, this pointer refers to the connection without owning it, so
    // destroying it does not delete the caller's object.
    const std::shared_ptr<BancoDados::TConexao> semPosse(std::shared_ptr<void>(), conexao);
    QList<TPagamentoArquivoSC> movimentos = TAcumulacaoA2FireDAC(semPosse).ListarNoSnapshot(tx, inicio, fim);
    // Customer receipts join the same list before consolidation, so both sources are consolidated
    // together.
    movimentos += ColetarRecebimentosClienteSC(conexao, tx, inicio.date(), fim.date());
    dados.Pagamentos = ConsolidarMovimentosA2(movimentos);

    // Products are read without regard to the period, which also lets the stock check below find
    // items that had no movement.
    dados.Produtos = LerProdutos(tx);
    dados.Documentos = LerDocumentosSC(tx, inicio.date(), fim.date());

    // A stored position alone is reason enough to read the stock, even when the other lists came
    // back empty.
    const bool comPosicao =
        tx.ConsultarRegistro(QStringLiteral("select first 1 1 from TB_PDV_ESTOQUE_POSICAO where CNPJ = :C"),
                             {{"C", dados.Estabelecimento.CNPJ}})
            .has_value();
    if (!produtosEstoque.isEmpty() || !dados.Produtos.isEmpty() || !dados.Pagamentos.isEmpty() ||
        !dados.Documentos.isEmpty() || comPosicao) {
        // Receives this transaction so that the stock comes from the same snapshot as the products
        // it is checked against.
        dados.Estoques =
            TPosicaoEstoqueSCFireDAC(conexao).LerParaArquivo(dados.Estabelecimento.CNPJ, geracao, produtosEstoque, &tx);
        QSet<QString> codigos;
        for (const TProdutoArquivoSC& p : dados.Produtos)
            codigos.insert(p.Codigo);
        // Each stock item needs its product record; one without it stops the export with its code
        // in the message.
        for (const TEstoqueArquivoSC& e : dados.Estoques)
            if (!codigos.contains(e.Codigo))
                Recusar(QStringLiteral("Estoque %1 sem produto correspondente para P2").arg(e.Codigo));
    }

    (void)GerarTextoArquivoSC2026(dados);
    // The text generated just above is discarded: building it lets an exception from the generator
    // surface here, before the data is handed over. The transaction only read, so undoing it loses
    // nothing and ends the snapshot.
    tx.Desfazer();
    return dados;
}

} // namespace Kestro::PDV::Fiscal
