/*
 * Brings the items of DAVs and pre-sales into a sale being edited. A run obtains the sale, reads
 * the chosen documents into one batch while checking products and stock, and stores the batch with
 * a command key before asking for confirmation. The stored request is then sent to the import
 * service, and stays pending until the result has been shown or a sale rule refuses it. While it
 * is pending, a new run goes straight back to confirmation, so a retry repeats the same key and
 * data instead of building another import.
 */
#include "checkout/origens/ImportacaoOrigemCheckout.h"

#include "sale/Valores.h"
#include "sale/Venda.h"

namespace Kestro::PDV::Vendas {

namespace {

// "0.####": no trailing zeros, a comma for the fraction.
QString Quantidade(Currency v) { return v.TextoInvariante().replace(u'.', u','); }

// Lets a CNPJ typed with punctuation match one stored without it: "12.345" and "12345" both give
// "12345".
QString Digitos(const QString& t) {
    QString r;
    for (QChar c : t)
        if (c.isDigit()) r += c;
    return r;
}

// A customer ID, a name or a document is enough to count as filled in; text made of blanks is not.
bool ConsumidorVazio(const TConsumidorVenda& c) {
    return c.IDCliente == 0 && c.Nome.trimmed().isEmpty() && c.Documento.trimmed().isEmpty();
}

} // namespace

// Adds up per key over the whole batch, so several lines of one product can't each pass on their
// own. With 5 in stock, a line of 3 passes and a second 3 makes 6 and throws, leaving the stored
// total at 3. Using exactly the stock is allowed. Without exigirSaldo the quantity is still
// counted.
void TEstoqueImportacaoOrigem::Acumular(const QString& chave, const QString& descricao, Currency quantidade,
                                        Currency disponivel, bool exigirSaldo) {
    const Currency total = FQuantidades.value(chave) + quantidade;
    if (exigirSaldo && total > disponivel)
        throw EVenda(QStringLiteral("Estoque insuficiente para %1 no pedido. Total solicitado %2, disponível %3. Ajuste "
                                    "a quantidade no pedido ou confira o estoque na retaguarda.")
                         .arg(descricao, Quantidade(total), Quantidade(disponivel)));
    FQuantidades.insert(chave, total);
}

void TEstoqueImportacaoOrigem::AcumularProduto(int produto, Currency quantidade, Currency disponivel, bool exigirSaldo) {
    Acumular(QStringLiteral("P:%1").arg(produto), QStringLiteral("o produto %1").arg(produto), quantidade, disponivel,
             exigirSaldo);
}

// The "G:" and "P:" prefixes keep variation totals apart from product totals; an item with
// variations is counted in both.
void TEstoqueImportacaoOrigem::AcumularGrade(int produto, int64_t grade, Currency quantidade, Currency disponivel,
                                             bool exigirSaldo) {
    Acumular(QStringLiteral("G:%1:%2").arg(produto).arg(grade),
             QStringLiteral("a variação %1 do produto %2").arg(grade).arg(produto), quantidade, disponivel, exigirSaldo);
}

TImportacaoOrigemCheckout::TImportacaoOrigemCheckout(std::function<QString()> gerarComando)
    : FGerarComando(std::move(gerarComando)) {
    // Tests the member, because the parameter has already been moved from.
    if (!FGerarComando) throw EArgumentNilException(QStringLiteral("GerarComando"));
}

// Takes a full copy of the request, including the revision the sale had at this moment. The checks
// and the key generator come before the first assignment, so a refusal here stores nothing.
void TImportacaoOrigemCheckout::Preparar(const TDadosVenda& venda, const TVinculosVenda& vinculos,
                                         const TConsumidorVenda& consumidor, const QList<TItemVenda>& itens) {
    if (Pendente()) throw EConflitoVenda(QStringLiteral("Retome a importacao anterior antes de preparar outra"));
    if (venda.ID.isEmpty() || venda.Estado != TEstadoVenda::evEmEdicao || itens.isEmpty())
        throw EVenda(QStringLiteral("Importacao exige venda em edicao e itens"));
    vinculos.Validar();
    const QString chave = FGerarComando();
    if (chave.trimmed().isEmpty()) throw EInvalidOpException(QStringLiteral("Identidade do comando ausente"));
    FVinculos = vinculos;
    FConsumidor = consumidor;
    FVenda = venda.ID;
    FRevisao = venda.Revisao;
    FItens = itens;
    FComando = chave;
}

// Sends the stored values, so repeated calls carry the same key and revision. A conflict or a rule
// refusal is a final answer and clears the request; other exceptions, such as a lost connection,
// leave it pending. Success doesn't clear it either: that is up to the caller, through
// ConfirmarVisualizacao.
TDadosVenda TImportacaoOrigemCheckout::Executar(const TImportarOrigemCheckout& importar, const QString& venda) {
    if (!importar) throw EArgumentNilException(QStringLiteral("Servico"));
    if (!Pendente() || venda != FVenda)
        throw EConflitoVenda(QStringLiteral("Selecione a venda da importacao pendente"));
    try {
        return importar(FVenda, FComando, FRevisao, FVinculos, FConsumidor, FItens);
    } catch (const EConflitoVenda&) {
        ConfirmarVisualizacao();
        throw;
    } catch (const EVenda&) {
        ConfirmarVisualizacao();
        throw;
    }
}

void TImportacaoOrigemCheckout::ProjetarImportacaoPendente(const TImportarOrigemCheckout& importar, const QString& venda,
                                                           const std::function<void(const TDadosVenda&)>& projetar) {
    const TDadosVenda d = Executar(importar, venda);
    // If showing the sale throws, the confirmation below is skipped and the import can be run
    // again with the same key.
    if (projetar) projetar(d);
    ConfirmarVisualizacao();
}

void TImportacaoOrigemCheckout::ConfirmarVisualizacao() {
    FVenda.clear();
    FComando.clear();
    FRevisao = 0;
    FVinculos = {};
    FConsumidor = {};
    FItens.clear();
}

void ExecutarImportacaoOrigemCheckout(TImportacaoOrigemCheckout* comando, const std::function<void()>& confirmar,
                                      const std::function<void()>& verificarEstado,
                                      const std::function<void()>& selecionarEImportar,
                                      const std::function<void(const QString&)>& reportar,
                                      const std::function<void()>& atualizar, bool& executando) {
    // Ignores a second call that arrives while the first is still running, for example from a
    // click handled during a dialog.
    if (executando) return;
    executando = true;
    // The window is refreshed after the import, also after its failure, and
    // never from a destructor: the refresh reads the database and may fail.
    const auto fim = [&] {
        // Released before the refresh, so a refresh that throws doesn't leave the import locked.
        executando = false;
        if (atualizar) atualizar();
    };
    try {
        ExecutarReportandoFalha(
            [&] {
                if (comando && comando->Pendente()) {
                    confirmar();
                    return;
                }
                if (verificarEstado) verificarEstado();
                selecionarEImportar();
            },
            reportar);
    } catch (...) {
        fim();
        throw;
    }
    // Kept outside the try: a failing refresh here would otherwise land in the catch and run a
    // second time.
    fim();
}

TLoteImportacaoOrigem MontarLoteImportacaoOrigem(const TDadosVenda& venda, const QString& tipo, const QList<int>& ids,
                                                 const TLerDocumentoOrigem& ler, const TEnriquecerItemOrigem& enriquecer,
                                                 const QString& cnpjEmpresa) {
    TLoteImportacaoOrigem lote;
    lote.Vinculos = venda.Vinculos;
    lote.Consumidor = venda.Consumidor;
    TEstoqueImportacaoOrigem estoque;
    const bool dav = tipo == QLatin1String("DAV");
    const QString cnpj = Digitos(cnpjEmpresa);
    for (int id : ids) {
        // The callback compares item IDs with those already in the sale, which is how a document
        // imported earlier is recognised.
        const TDocumentoOrigemComercial doc = ler(tipo, id, [&](TItemVenda& item) {
            for (const TItemVenda& existente : venda.Itens)
                if (existente.ID == item.ID)
                    throw EVenda(dav ? QStringLiteral("DAV ja importado nesta venda; use os itens gravados")
                                     : QStringLiteral("Pre-venda ja importada nesta venda; use os itens gravados"));
            if (enriquecer) enriquecer(item, estoque);
        });
        if (dav) {
            // The first DAV takes the main link and later ones go to the additional list: with no
            // link yet, DAVs 10 and 11 give DAV = 10 and [11]. A DAV already linked isn't added
            // twice. A pre-sale has a single link, so a different one is refused below.
            if (lote.Vinculos.DAV != doc.ID && !lote.Vinculos.DAVsAdicionais.contains(doc.ID)) {
                if (lote.Vinculos.DAV == 0)
                    lote.Vinculos.DAV = doc.ID;
                else
                    lote.Vinculos.DAVsAdicionais.append(doc.ID);
            }
        } else {
            if (lote.Vinculos.PreVenda != 0 && lote.Vinculos.PreVenda != doc.ID)
                throw EVenda(QStringLiteral("Venda ja vinculada a outra pre-venda"));
            lote.Vinculos.PreVenda = doc.ID;
        }
        if (lote.Vinculos.Vendedor == 0) lote.Vinculos.Vendedor = doc.Vendedor;
        // The first usable consumer wins. A document issued to the company itself supplies none,
        // leaving the place free for the next document. Without the isEmpty test, a missing
        // company CNPJ would equal a missing consumer document and drop a consumer who has just a
        // name.
        if (ConsumidorVazio(lote.Consumidor))
            lote.Consumidor = (!cnpj.isEmpty() && Digitos(doc.Consumidor.Documento) == cnpj) ? TConsumidorVenda()
                                                                                             : doc.Consumidor;
        lote.Itens.append(doc.Itens);
    }
    return lote;
}

void EnriquecerItemImportado(TItemVenda& item, TEstoqueImportacaoOrigem& estoque, const TProdutoOrigemCheckout& produto,
                             bool exigirSaldo, const std::function<QString(int, const QString&)>& capturarFiscal,
                             const TSelecionarGradeOrigem& selecionarGrade) {
    if (item.Quantidade <= Currency() || item.Unitario <= Currency())
        throw EVenda(QStringLiteral("Origem possui quantidade ou preco invalido"));
    if (FracaoNaoPermitida(produto.VendaPorUnidade, item.Quantidade))
        throw EVenda(QStringLiteral("Produto da origem nao permite quantidade fracionada"));
    if (AliquotaDeServico(produto.AliquotaTipo))
        throw EVenda(QStringLiteral("Produto de servico nao pode ser importado para NFC-e"));
    item.AliquotaTipo = produto.AliquotaTipo;
    item.AliquotaValor = produto.AliquotaValor;
    item.Producao = produto.Producao;
    item.AliquotaIndice = 0;
    // Cancelled items take no stock and ask for no variation, but they still pass the checks above
    // and receive tax data below.
    if (!item.Cancelado) {
        estoque.AcumularProduto(item.IDProduto, item.Quantidade, produto.Estoque, exigirSaldo);
        if (produto.PossuiGrade) {
            QList<TGradeItemVenda> grade;
            std::function<Currency(int64_t)> estoqueGrade;
            // Backing out of the selection, or having no selector, aborts the import; an accepted
            // but empty selection is a rule error instead.
            if (!selecionarGrade || !selecionarGrade(item, grade, estoqueGrade)) throw EAbort(QStringLiteral("Operation aborted"));
            if (grade.isEmpty()) throw EVenda(QStringLiteral("Selecione a grade do item da origem"));
            item.Grade = grade;
            item.ValidarGrade();
            // Without a stock function the availability counts as zero, so a positive quantity is
            // refused when exigirSaldo is set.
            for (const TGradeItemVenda& g : grade)
                estoque.AcumularGrade(item.IDProduto, g.IDGrade, g.Quantidade,
                                      estoqueGrade ? estoqueGrade(g.IDGrade) : Currency(), exigirSaldo);
        }
    }
    if (capturarFiscal) item.DadosFiscais = capturarFiscal(item.IDProduto, item.Codigo);
}

TDadosVenda ObterVendaParaImportacao(const TObtencaoVendaOrigem& obter) {
    TDadosVenda venda;
    const QString selecionada = obter.VendaSelecionada ? obter.VendaSelecionada() : QString();
    if (!selecionada.isEmpty()) {
        venda = obter.Recuperar(selecionada);
    } else {
        // Retomar fills venda and returns true when there is a sale to resume; otherwise a new one
        // is opened. Either way it becomes the selected sale, and the state check below applies to
        // all three paths.
        if (!(obter.Retomar && obter.Retomar(venda))) venda = obter.AbrirVendaOrigem();
        if (obter.Selecionar) obter.Selecionar(venda);
    }
    if (venda.Estado != TEstadoVenda::evEmEdicao) throw EVenda(QStringLiteral("Importacao exige venda em edicao"));
    return venda;
}

// A pending product reading blocks the import while its sale is still being edited or paid. In any
// other state the reading can no longer be repeated there, so it is dropped.
void ResolverInclusaoPendente(TInclusaoItemCheckout* inclusao, const TRecuperarVendaOrigem& recuperar) {
    if (!inclusao || !inclusao->Pendente()) return;
    const TDadosVenda venda = recuperar(inclusao->Venda());
    if (venda.Estado == TEstadoVenda::evEmEdicao || venda.Estado == TEstadoVenda::evEmPagamento)
        throw EConflitoVenda(QStringLiteral(
            "Existe uma leitura de produto pendente. Retome a venda a que ela pertence e repita a leitura do produto "
            "pendente. O DAV ou a pré-venda ainda não foi importado; tente importar novamente depois que o item "
            "aparecer no cupom."));
    inclusao->ConfirmarVisualizacao();
}

void PrepararImportacaoOrigem(const TPreparoImportacaoOrigem& p, const QList<int>& ids) {
    if (p.VerificarEstado) p.VerificarEstado();
    if (p.Comando && p.Comando->Pendente()) {
        p.Confirmar();
        return;
    }
    // Comes after the pending check, so an earlier import can be resumed with nothing selected.
    if (ids.isEmpty()) throw EVenda(QStringLiteral("Selecione uma origem para importar"));
    ResolverInclusaoPendente(p.InclusaoPendente, p.Obter.Recuperar);
    const TDadosVenda venda = ObterVendaParaImportacao(p.Obter);
    // The batch is complete before Preparar stores it; a refusal or an abort while reading the
    // documents leaves no pending import behind.
    const TLoteImportacaoOrigem lote =
        MontarLoteImportacaoOrigem(venda, p.Tipo, ids, p.Ler, p.Enriquecer, p.CNPJEmpresa);
    p.Comando->Preparar(venda, lote.Vinculos, lote.Consumidor, lote.Itens);
    p.Confirmar();
}

} // namespace Kestro::PDV::Vendas
